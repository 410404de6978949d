// The photo-absorption ionisation model in argon and xenon gas: its
// dielectric function, its mean loss against the Bethe formula, the most
// probable loss of a thick layer against the Landau formula, the width and the
// relativistic rise of the loss in 1.5 cm of argon, and the number of
// ionising collisions per cm against the measured primary ionisation.
#include "zqxrays/host/ionisation/PaiTable.hh"
#include "zqxrays/host/ionisation/PaiSampler.hh"

#include "support/LossPeak.hh"
#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using ZqPhysicalConstants::kElectronMass;

// Noble gases at 1 atm and 20 C (densities from the ideal gas law).
struct Gas {
  const char* symbol;
  double density; // g/cm^3
  double Z, A;
};
const Gas kArgon{"Ar", 1.662e-3, 18, 39.948};
const Gas kXenon{"Xe", 5.485e-3, 54, 131.293};

const ZqMaterial* GasMaterial(const Gas& gas) {
  const std::string name = std::string("PaiTableTest ") + gas.symbol;
  ZqMaterial* existing = ZqMaterial::GetMaterial(name, false);
  return existing != nullptr
             ? existing
             : ZqMaterial::BuildElementary(name, gas.symbol, gas.density * CLHEP::g / CLHEP::cm3,
                                           kStateGas);
}

const ZqPaiTable& Table(const Gas& gas) {
  static std::unique_ptr<ZqPaiTable> argon, xenon;
  std::unique_ptr<ZqPaiTable>& table = &gas == &kArgon ? argon : xenon;
  if (!table) {
    const ZqMaterial* material = GasMaterial(gas);
    table = std::make_unique<ZqPaiTable>(
        *material, ZqIonisationParameters(material).GetMeanExcitationEnergy());
  }
  return *table;
}

// A pion of a beta gamma: kinetic energy and largest transfer (MeV).
struct Pion {
  explicit Pion(double bg) : betaGamma(bg) {
    const double mass = ZqPionPlus::Definition()->GetPDGMass();
    const double gamma = std::sqrt(1.0 + bg * bg);
    const double ratio = kElectronMass / mass;
    kineticEnergy = mass * (gamma - 1.0);
    tmax = 2.0 * kElectronMass * bg * bg / (1.0 + ratio * (2.0 * gamma + ratio));
  }
  ZqPaiSampler::Step StepOf(double length) const {
    ZqPaiSampler::Step step;
    step.betaGamma = betaGamma;
    step.length = length;
    step.cut = step.tmax = tmax;
    return step;
  }
  double betaGamma, kineticEnergy, tmax;
};

std::vector<double> Losses(const ZqPaiSampler& sampler, const ZqPaiSampler::Step& step, int n,
                           long seed, double* collisions = nullptr) {
  CLHEP::MTwistEngine engine(seed);
  std::vector<double> losses;
  double count = 0.0;
  for (int i = 0; i < n; ++i) {
    const ZqPaiSampler::Loss loss = sampler(step, engine);
    losses.push_back(loss.energy);
    count += loss.collisions;
  }
  if (collisions != nullptr) {
    *collisions = count / n;
  }
  return losses;
}

// Landau's xi and most probable loss (MeV) of a singly charged particle in
// `length` mm of a gas, below the density effect's onset (delta = 0 at beta
// gamma 4 in argon: its Sternheimer x0 is 1.76).
double Xi(const Gas& gas, double betaGamma, double length) {
  const double beta2 = betaGamma * betaGamma / (1.0 + betaGamma * betaGamma);
  return 0.1535375 * gas.Z / gas.A * gas.density * length / 10.0 / beta2;
}
double LandauMostProbable(const Gas& gas, double betaGamma, double length, double I) {
  const double beta2 = betaGamma * betaGamma / (1.0 + betaGamma * betaGamma);
  const double xi = Xi(gas, betaGamma, length);
  return xi * (std::log(2.0 * kElectronMass * betaGamma * betaGamma / I) + std::log(xi / I) +
               0.200 - beta2);
}

} // namespace

// A Lorentz oscillator eps = 1 + Ep^2 / (E0^2 - E^2 - i G E) is causal: its
// real part follows from its imaginary part by Kramers-Kronig, in closed form.
TEST(DielectricFunctionTest, KramersKronigGivesTheRealPartOfALorentzOscillator) {
  const double Ep = 20e-6, E0 = 30e-6, G = 8e-6; // MeV
  auto eps2 = [&](double E) {
    const double d = E0 * E0 - E * E;
    return Ep * Ep * G * E / (d * d + G * G * E * E);
  };
  std::vector<double> energies, absorption;
  for (double E = 1e-8; E < 1.0; E *= 1.005) {
    energies.push_back(E);
    absorption.push_back(eps2(E) * E / ZqPhysicalConstants::kHbarc);
  }
  const std::vector<double> eps1 = ZqDielectricFunction::KramersKronig(energies, absorption);
  for (std::size_t i = 0; i < energies.size(); i += 97) {
    const double E = energies[i];
    const double d = E0 * E0 - E * E;
    const double expected = 1.0 + Ep * Ep * d / (d * d + G * G * E * E);
    EXPECT_NEAR(eps1[i], expected, 2e-3 * std::abs(expected - 1.0) + 1e-12) << "E = " << E;
  }
}

// Far above every edge the medium's electrons respond as free ones:
// eps1 = 1 - (Ep / E)^2 with the plasma energy of its electron density, which
// holds only if the absorption's oscillator strengths sum to Z.
TEST(DielectricFunctionTest, ArgonTendsToTheFreeElectronGasAboveItsEdges) {
  const ZqDielectricFunction& function = Table(kArgon).GetDielectricFunction();
  const double plasma2 =
      ZqPhysicalConstants::kPlasmaCof * GasMaterial(kArgon)->GetElectronDensity();
  int checked = 0;
  for (std::size_t i = 0; i < function.Size(); ++i) {
    const double E = function.Energy(i);
    if (E > 0.05 && E < 0.5) {
      EXPECT_NEAR(function.Epsilon1(i) - 1.0, -plasma2 / (E * E), 0.01 * plasma2 / (E * E));
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
  EXPECT_NEAR(function.GetThreshold(), 15.76e-6, 1e-9);
}

// (a) The mean loss is the collision stopping power of the Bethe formula with
// the Sternheimer density effect, within 2 %, at and far above minimum
// ionisation (the sampled mean is the table's).
TEST(PaiTableTest, MeanLossIsTheBetheStoppingPower) {
  for (const Gas* gas : {&kArgon, &kXenon}) {
    const ZqPaiSampler sampler(Table(*gas));
    const ZqStoppingPower bethe(ZqPionPlus::Definition(),
                                ZqIonisationParameters(GasMaterial(*gas)));
    for (double betaGamma : {4.0, 100.0}) {
      SCOPED_TRACE(std::string(gas->symbol) + " beta gamma " + std::to_string(betaGamma));
      const Pion pion(betaGamma);
      const double expected = bethe.CollisionDEDX(pion.kineticEnergy);
      EXPECT_NEAR(sampler.MeanLoss(betaGamma, pion.tmax, pion.tmax, true), expected,
                  0.02 * expected);
    }
  }
}

// (b) In 1 m of argon (kappa = xi / Tmax about 8e-4, thousands of collisions)
// the most probable loss is Landau's within 3 %.
TEST(PaiTableTest, ThickLayerMostProbableLossIsLandaus) {
  const Pion pion(4.0);
  const double I = ZqIonisationParameters(GasMaterial(kArgon)).GetMeanExcitationEnergy();
  const LossPeak peak =
      FindLossPeak(Losses(ZqPaiSampler(Table(kArgon)), pion.StepOf(1000.0), 40000, 3));
  const double expected = LandauMostProbable(kArgon, 4.0, 1000.0, I);
  EXPECT_NEAR(peak.mostProbable, expected, 0.03 * expected);
}

// (c) In 1.5 cm of argon the loss spreads wider than Landau's 4 xi around its
// most probable value: collisions are few (about 40) and the spectrum of
// each has the atoms' shells. The most probable loss rises from beta gamma 4
// to 1000 by a factor of 1.4 to 1.65, the range of the measurements and of
// the model's predictions in thin argon samples reviewed by Allison and Cobb
// (Ann. Rev. Nucl. Part. Sci. 30 (1980) 253, the relativistic rise of the
// most probable ionisation in argon at 1 atm).
TEST(PaiTableTest, ThinArgonIsWiderThanLandauAndRisesToThePlateau) {
  const ZqPaiSampler sampler(Table(kArgon));
  const double I = ZqIonisationParameters(GasMaterial(kArgon)).GetMeanExcitationEnergy();
  const LossPeak minimum = FindLossPeak(Losses(sampler, Pion(4.0).StepOf(15.0), 200000, 5));
  const LossPeak plateau = FindLossPeak(Losses(sampler, Pion(1000.0).StepOf(15.0), 200000, 7));
  const double landauRatio = 4.0 * Xi(kArgon, 4.0, 15.0) / LandauMostProbable(kArgon, 4.0, 15.0, I);
  EXPECT_GT(minimum.fwhm / minimum.mostProbable, 1.5 * landauRatio);
  const double rise = plateau.mostProbable / minimum.mostProbable;
  EXPECT_GT(rise, 1.4);
  EXPECT_LT(rise, 1.65);
}

// (d) Ionising collisions per cm of argon for a minimum-ionising particle:
// 25 per cm (primary ionisation N_P of argon at 1 atm, Table 35.5 of the
// Review of Particle Physics, R.L. Workman et al. (Particle Data Group),
// PTEP 2022, 083C01, section "Gaseous detectors"), within 15 %. The count is
// Poisson: its variance is its mean.
TEST(PaiTableTest, ClustersPerCentimetreOfArgonAreThePrimaryIonisation) {
  double mean = 0.0;
  const std::vector<double> losses =
      Losses(ZqPaiSampler(Table(kArgon)), Pion(3.5).StepOf(10.0), 20000, 11, &mean);
  EXPECT_NEAR(mean, 25.0, 0.15 * 25.0);
}

// Many collisions: the soft ones summed as a Gaussian keep the mean and the
// variance of the spectrum (x int E dN and x int E^2 dN), as the collisions
// drawn one by one do below the switch.
TEST(PaiSamplerTest, GaussianSumOfSoftCollisionsKeepsMeanAndVariance) {
  const ZqPaiTable& table = Table(kArgon);
  const ZqPaiSampler sampler(table);
  double weight = 0.0;
  const std::size_t node = table.Locate(4.0, weight);
  const Pion pion(table.BetaGamma(node)); // on the node: no mixing with the next one
  const double cut = 0.02; // MeV: a restricted spectrum, so that the variance is finite and small
  const ZqPaiTable::Moments per = table.Cumulative(node, cut);
  for (double length :
       {0.5 * ZqPaiSampler::kMaxSampled / per.count, 4.0 * ZqPaiSampler::kMaxSampled / per.count}) {
    SCOPED_TRACE("length " + std::to_string(length) + " mm");
    ZqPaiSampler::Step step = pion.StepOf(length);
    step.cut = cut;
    const int n = 20000;
    const std::vector<double> losses = Losses(sampler, step, n, 13);
    double sum = 0.0, squares = 0.0;
    for (double x : losses) {
      sum += x;
      squares += x * x;
    }
    const double beta2 = pion.betaGamma * pion.betaGamma / (1.0 + pion.betaGamma * pion.betaGamma);
    const double mean = length * (per.energy - beta2 / pion.tmax * per.square);
    const double variance = length * per.square;
    EXPECT_NEAR(sum / n, mean, 5.0 * std::sqrt(variance / n));
    EXPECT_NEAR(squares / n - (sum / n) * (sum / n), variance, 0.05 * variance);
  }
}
