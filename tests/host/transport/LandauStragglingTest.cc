// Deposits of minimum-ionising and relativistic particles in 1 cm of argon
// and xenon gas: the most probable loss against the Landau-Vavilov formula
// with published mean excitation energies, the width of the sampled peak
// (4.02 xi at half maximum for the Landau shape), and the relativistic rise of
// the most probable loss from beta gamma 4 to 1000 with the published
// Sternheimer density-effect parameters of the gases.
#include "zqxrays/host/transport/LandauStraggling.hh"

#include "support/LossPeak.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kHalfK = 0.1535375; // MeV cm^2 / g, K/2 = 2 pi N_A r_e^2 m c^2
constexpr double kElectronMass = 0.51099895;

// A noble gas at 1 atm and 20 C with its published constants: Z, A, density,
// mean excitation energy and the Sternheimer parameters -C, x0, x1, a, k.
struct Gas {
  const char* symbol;
  double Z, A, density, I;
  double cBar, x0, x1, a, k;

  double Delta(double betaGamma) const {
    const double x = std::log10(betaGamma);
    if (x < x0) {
      return 0.0;
    }
    const double delta = 2.0 * std::log(10.0) * x - cBar;
    return x < x1 ? delta + a * std::pow(x1 - x, k) : delta;
  }
  // xi and the most probable loss (MeV) of a singly charged particle in 1 cm.
  double Xi(double betaGamma) const {
    const double beta2 = betaGamma * betaGamma / (1.0 + betaGamma * betaGamma);
    return kHalfK * Z / A * density / beta2;
  }
  double MostProbable(double betaGamma) const {
    const double beta2 = betaGamma * betaGamma / (1.0 + betaGamma * betaGamma);
    const double xi = Xi(betaGamma);
    return xi * (std::log(2.0 * kElectronMass * betaGamma * betaGamma / I) + std::log(xi / I) +
                 0.200 - beta2 - Delta(betaGamma));
  }
  const ZqMaterial* Material() const {
    const std::string name = std::string("LandauStragglingTest ") + symbol;
    ZqMaterial* existing = ZqMaterial::GetMaterial(name, false);
    return existing != nullptr ? existing
                               : ZqMaterial::BuildElementary(
                                     name, symbol, density * CLHEP::g / CLHEP::cm3, kStateGas);
  }
};

const Gas kArgon{"Ar", 18, 39.948, 1.662e-3, 188.0e-6, 11.948, 1.7635, 4.4855, 0.19714, 2.9618};
const Gas kXenon{"Xe", 54, 131.293, 5.485e-3, 482.0e-6, 12.7281, 1.5630, 4.7371, 0.23314, 2.7414};

// Kinetic energy of a muon at a beta gamma.
double MuonEnergy(double betaGamma) {
  const double mass = ZqMuonMinus::Definition()->GetPDGMass();
  return mass * (std::sqrt(1.0 + betaGamma * betaGamma) - 1.0);
}

// Peak and full width at half maximum of sampled deposits, in units of xi,
// from bins of 0.05 xi: the peak and its height from a least-squares parabola
// over 0.6 xi on either side of the most probable loss (the Landau shape's
// asymmetry moves its vertex by about 0.03 xi), the half-maximum points
// interpolated linearly between bins.
struct Peak {
  double position; // from the most probable loss
  double width;
};
Peak SamplePeak(ZqLandauStraggling& straggling, const Gas& gas, double betaGamma, int n) {
  const double energy = MuonEnergy(betaGamma);
  const ZqLandauStraggling::Parameters p =
      straggling.Compute(ZqMuonMinus::Definition(), energy, gas.Material(), 10.0);
  const double bin = 0.05;
  const double low = -4.0;
  std::vector<double> counts(300, 0.0);
  for (int i = 0; i < n; ++i) {
    const double deposit =
        straggling.SampleDeposit(ZqMuonMinus::Definition(), energy, gas.Material(), 10.0, p.mean);
    const double b = std::floor(((deposit - p.mostProbable) / p.xi - low) / bin);
    if (b >= 0.0 && b < static_cast<double>(counts.size())) {
      counts[static_cast<std::size_t>(b)] += 1.0;
    }
  }
  auto center = [&](std::size_t b) { return low + bin * (b + 0.5); };
  std::vector<double> xs, ys;
  for (std::size_t b = 0; b < counts.size(); ++b) {
    if (std::abs(center(b)) <= 0.6) {
      xs.push_back(center(b));
      ys.push_back(counts[b]);
    }
  }
  const Parabola fit = FitParabola(xs, ys);
  const double c0 = fit.c0, c1 = fit.c1, c2 = fit.c2;
  const double vertex = -c1 / (2.0 * c2);
  const double half = 0.5 * (c0 + c1 * vertex + c2 * vertex * vertex);
  const std::size_t top = static_cast<std::size_t>((vertex - low) / bin);
  auto crossing = [&](int step) {
    std::size_t b = top;
    while (counts[b] > half) {
      b += step;
    }
    const std::size_t inner = b - step;
    return center(inner) + step * bin * (counts[inner] - half) / (counts[inner] - counts[b]);
  };
  return {vertex, crossing(1) - crossing(-1)};
}

} // namespace

TEST(LandauStragglingTest, MostProbableLossOfAMinimumIonisingParticleFollowsTheFormula) {
  ZqLandauStraggling straggling;
  CLHEP::HepRandom::setTheSeed(31);
  for (const Gas* gas : {&kArgon, &kXenon}) {
    SCOPED_TRACE(gas->symbol);
    const double betaGamma = 4.0;
    const ZqLandauStraggling::Parameters p =
        straggling.Compute(ZqMuonMinus::Definition(), MuonEnergy(betaGamma), gas->Material(), 10.0);
    EXPECT_NEAR(p.xi, gas->Xi(betaGamma), 2e-3 * p.xi);
    EXPECT_NEAR(p.mostProbable, gas->MostProbable(betaGamma), 5e-3 * p.mostProbable);
    // The mean collision loss lies well above the peak for a thin gas layer.
    EXPECT_GT(p.mean, 1.3 * p.mostProbable);

    const Peak peak = SamplePeak(straggling, *gas, betaGamma, 1000000);
    EXPECT_NEAR(p.mostProbable + peak.position * p.xi, gas->MostProbable(betaGamma), 0.12 * p.xi);
    EXPECT_NEAR(peak.width, 4.02, 0.15);
  }
}

TEST(LandauStragglingTest, RelativisticRiseFromBetaGammaFourToAThousand) {
  ZqLandauStraggling straggling;
  for (const Gas* gas : {&kArgon, &kXenon}) {
    SCOPED_TRACE(gas->symbol);
    auto mostProbable = [&](double betaGamma) {
      return straggling
          .Compute(ZqMuonMinus::Definition(), MuonEnergy(betaGamma), gas->Material(), 10.0)
          .mostProbable;
    };
    const double expected = gas->MostProbable(1000.0) / gas->MostProbable(4.0);
    EXPECT_GT(expected, 1.4); // the rise that the density effect leaves in a gas
    EXPECT_NEAR(mostProbable(1000.0) / mostProbable(4.0), expected, 0.03 * expected);
  }
}

// The deposits of a step are centred on the mean collision loss the step is
// given, not on the stopping power at its start: a thin gas layer (the Landau
// shape cut where its mean is used up; a mean below the start's keeps the
// cut's tail short enough for a sampled mean), and a thick water step of a
// slow proton, where Landau's most probable loss lies above the mean loss and
// the deposit is that mean.
TEST(LandauStragglingTest, DepositsAreCentredOnTheGivenMeanLoss) {
  ZqLandauStraggling straggling;
  CLHEP::HepRandom::setTheSeed(7);
  struct Case {
    const ZqParticleDefinition* particle;
    double energy; // MeV
    const ZqMaterial* material;
    double length;        // mm
    double meanOverStart; // the given mean over the collision loss at the start energy
  };
  const ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  for (const Case& c :
       {Case{ZqMuonMinus::Definition(), MuonEnergy(4.0), kArgon.Material(), 10.0, 0.85},
        Case{ZqProton::Definition(), 10.0, water, 0.25, 1.1}}) {
    SCOPED_TRACE(c.particle->GetParticleName());
    const ZqLandauStraggling::Parameters p =
        straggling.Compute(c.particle, c.energy, c.material, c.length);
    const double mean = c.meanOverStart * p.mean;
    const int n = 200000; // the thin case's standard error is 0.6 %
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      sum += straggling.SampleDeposit(c.particle, c.energy, c.material, c.length, mean);
    }
    EXPECT_NEAR(sum / n, mean, 0.02 * mean);
  }
}
