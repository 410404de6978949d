// The restricted collision stopping power: what it leaves out, the loss to
// transfers above the cut, is the integral of the free-electron cross
// sections (Moller for electrons, the spin-0 and spin-1/2 Bethe forms for
// heavy particles) done here numerically; at the full cut the positron's form
// is the unrestricted Bhabha formula of ICRU Report 37.
#include "zqxrays/binding/eloss/StoppingPower.hh"

#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using ZqPhysicalConstants::kElectronMass;
using ZqPhysicalConstants::kElectronRadius;

// int_a^b f(E) dE by Simpson's rule in log E.
double LogSimpson(const std::function<double(double)>& f, double a, double b) {
  const int n = 2000;
  const double h = std::log(b / a) / n;
  double sum = 0.0;
  for (int k = 0; k <= n; ++k) {
    const double E = a * std::exp(k * h);
    const double w = (k == 0 || k == n) ? 1.0 : (k % 2 ? 4.0 : 2.0);
    sum += w * f(E) * E;
  }
  return sum * h / 3.0;
}

} // namespace

TEST(StoppingPowerTest, RestrictedLossLeavesOutTheHardCollisions) {
  const ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  const ZqIonisationParameters parameters(water);
  const double perElectron =
      2.0 * M_PI * kElectronRadius * kElectronRadius * kElectronMass * water->GetElectronDensity();
  struct Case {
    const ZqParticleDefinition* particle;
    double kineticEnergy, cut;
  };
  for (const Case& c :
       {Case{ZqElectron::Definition(), 1.0, 0.05}, Case{ZqElectron::Definition(), 100.0, 1.0},
        Case{ZqPionPlus::Definition(), 500.0, 0.05}, Case{ZqProton::Definition(), 5000.0, 0.3}}) {
    SCOPED_TRACE(c.particle->GetParticleName() + " " + std::to_string(c.kineticEnergy));
    const ZqStoppingPower power(c.particle, parameters);
    const double T = c.kineticEnergy;
    const double mass = c.particle->GetPDGMass();
    const double gamma = 1.0 + T / mass;
    const double beta2 = 1.0 - 1.0 / (gamma * gamma);
    const double tmax = power.MaxEnergyTransfer(T);
    std::function<double(double)> energyLoss; // E dsigma/dE per electron, over perElectron / beta^2
    if (c.particle == ZqElectron::Definition()) {
      const double tau = T / kElectronMass;
      EXPECT_DOUBLE_EQ(tmax, 0.5 * T);
      energyLoss = [=](double E) {
        const double e = E / T;
        const double r = tau / (tau + 1.0);
        return E / (T * T) *
               (1.0 / (e * e) + 1.0 / ((1.0 - e) * (1.0 - e)) + r * r -
                (2.0 * tau + 1.0) / ((tau + 1.0) * (tau + 1.0)) / (e * (1.0 - e)));
      };
    } else {
      const double total = T + mass;
      const bool spinHalf = c.particle == ZqProton::Definition();
      energyLoss = [=](double E) {
        return (1.0 - beta2 * E / tmax + (spinHalf ? 0.5 * E * E / (total * total) : 0.0)) / E;
      };
    }
    const double hard = perElectron / beta2 * LogSimpson(energyLoss, c.cut, tmax);
    EXPECT_NEAR(power.CollisionDEDX(T) - power.RestrictedCollisionDEDX(T, c.cut), hard,
                1e-4 * power.CollisionDEDX(T));
    EXPECT_DOUBLE_EQ(power.RestrictedCollisionDEDX(T, 2.0 * tmax), power.CollisionDEDX(T));
  }

  const ZqStoppingPower positron(ZqPositron::Definition(), parameters);
  for (double T : {0.1, 10.0, 1000.0}) {
    const double tau = T / kElectronMass;
    const double gamma = tau + 1.0;
    const double beta2 = 1.0 - 1.0 / (gamma * gamma);
    const double y = 1.0 / (tau + 2.0);
    const double f =
        2.0 * std::log(2.0) - beta2 / 12.0 * (23.0 + y * (14.0 + y * (10.0 + 4.0 * y)));
    const double I = parameters.GetMeanExcitationEnergy() / kElectronMass;
    const double bracket = std::log(tau * tau * (tau + 2.0) / (2.0 * I * I)) + f -
                           parameters.DensityCorrection(0.5 * std::log10(tau * (tau + 2.0)));
    EXPECT_NEAR(positron.CollisionDEDX(T), perElectron * bracket / beta2,
                1e-10 * positron.CollisionDEDX(T));
  }
}
