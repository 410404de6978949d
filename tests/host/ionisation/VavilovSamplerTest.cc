// Straggling beyond the Landau limit: Vavilov's distribution at kappa 1
// against its density computed here from its characteristic function, Bohr's
// Gaussian at kappa 20, and the choice among Landau, Vavilov and Bohr by
// kappa for slow protons in water and for a restricted loss in argon.
#include "zqxrays/host/ionisation/VavilovSampler.hh"

#include "support/LossPeak.hh"
#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/transport/LandauStraggling.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

struct Moments {
  double mean, variance;
};
Moments MomentsOf(const std::vector<double>& x) {
  double sum = 0.0, squares = 0.0;
  for (double v : x) {
    sum += v;
    squares += v * v;
  }
  const double mean = sum / x.size();
  return {mean, squares / x.size() - mean * mean};
}

// The distribution function of y = (loss - mean) / cut for the spectrum
// xi (1 - b2 x) / x^2 dx on (0, 1] (x = E / cut, tmax = cut), from the
// characteristic function exp(kappa I(u)),
//   I(u) = int_0^1 (exp(iux) - 1 - iux) (1 - b2 x) / x^2 dx,
// by Gil-Pelaez: F(y) = 1/2 - (1/pi) int_0^inf Im[exp(-iuy) phi(u)] / u du.
double VavilovDistribution(double kappa, double b2, double y) {
  auto I = [&](double u) {
    const int n = 400; // Simpson over x in [0, 1]
    std::complex<double> sum = 0.0;
    for (int k = 0; k <= n; ++k) {
      const double x = static_cast<double>(k) / n;
      const double w = (k == 0 || k == n) ? 1.0 : (k % 2 ? 4.0 : 2.0);
      const std::complex<double> value = x == 0.0 ? std::complex<double>(-0.5 * u * u, 0.0)
                                                  : (std::exp(std::complex<double>(0.0, u * x)) -
                                                     1.0 - std::complex<double>(0.0, u * x)) /
                                                        (x * x);
      sum += w * value * (1.0 - b2 * x);
    }
    return sum / (3.0 * n);
  };
  const double du = 0.01;
  double integral = 0.0;
  for (double u = 0.5 * du; u < 40.0; u += du) {
    const std::complex<double> phi = std::exp(kappa * I(u) - std::complex<double>(0.0, u * y));
    integral += phi.imag() / u * du;
  }
  return 0.5 - integral / M_PI;
}

} // namespace

// kappa 1: the sampled distribution's quantiles are Vavilov's, its mean and
// variance those of the spectrum (xi cut (1 - b2 / 2)).
TEST(VavilovSamplerTest, KappaOneFollowsVavilovsDistribution) {
  const double b2 = 0.5;
  const ZqVavilovSampler::Step step{1.0, 0.02, 0.02, 0.02, b2}; // kappa = 1
  CLHEP::MTwistEngine engine(21);
  std::vector<double> y;
  const ZqVavilovSampler sampler;
  for (int i = 0; i < 100000; ++i) {
    y.push_back((sampler(step, engine) - step.mean) / step.cut);
  }
  const Moments m = MomentsOf(y);
  const double variance = 1.0 - 0.5 * b2;
  EXPECT_NEAR(m.mean, 0.0, 5.0 * std::sqrt(variance / y.size()));
  EXPECT_NEAR(m.variance, variance, 0.03 * variance);
  std::sort(y.begin(), y.end());
  for (double p : {0.1, 0.5, 0.9}) {
    const double quantile = y[static_cast<std::size_t>(p * y.size())];
    EXPECT_NEAR(VavilovDistribution(1.0, b2, quantile), p, 0.006) << "quantile " << p;
  }
}

// kappa 20: Bohr's Gaussian, mean and variance of the spectrum.
TEST(VavilovSamplerTest, KappaTwentyIsBohrsGaussian) {
  const ZqVavilovSampler::Step step{1.0, 0.02, 0.001, 0.001, 0.1}; // kappa = 20
  CLHEP::MTwistEngine engine(23);
  std::vector<double> losses;
  for (int i = 0; i < 40000; ++i) {
    losses.push_back(ZqVavilovSampler()(step, engine));
  }
  const Moments m = MomentsOf(losses);
  const double variance = 0.02 * 0.001 * (1.0 - 0.05);
  EXPECT_NEAR(m.mean, 1.0, 5.0 * std::sqrt(variance / losses.size()));
  EXPECT_NEAR(m.variance, variance, 0.03 * variance);
}

// The layer deposits choose their distribution by kappa = xi / Tc: slow
// protons in water (kappa 3.7 and 19: Vavilov, then Bohr) get the collision
// mean and Bohr's variance (the Landau shape gave widths a third narrower and
// means 5-15 % high there); a minimum-ionising muon in 1 cm of argon with a
// cut of 120 keV (kappa 0.001) keeps Landau's width of 4.02 xi and has the
// restricted mean.
TEST(VavilovSamplerTest, LayerDepositsChooseTheirDistributionByKappa) {
  ZqLandauStraggling straggling;
  CLHEP::HepRandom::setTheSeed(29);
  ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  const ZqParticleDefinition* proton = ZqProton::Definition();
  for (double length : {0.2, 1.0}) {
    SCOPED_TRACE("10 MeV proton, water, " + std::to_string(length) + " mm");
    const ZqLandauStraggling::Parameters p = straggling.Compute(proton, 10.0, water, length);
    std::vector<double> losses;
    for (int i = 0; i < 40000; ++i) {
      losses.push_back(straggling.SampleDeposit(proton, 10.0, water, length, p.mean));
    }
    const Moments m = MomentsOf(losses);
    const double bohr = p.xi * p.tmax * (1.0 - 0.5 * p.betaSquared);
    EXPECT_GT(p.Kappa(), 1.0);
    EXPECT_NEAR(m.mean, p.mean, 5.0 * std::sqrt(bohr / losses.size()));
    EXPECT_NEAR(m.variance, bohr, 0.03 * bohr);
  }

  ZqMaterial* argon = ZqMaterial::BuildElementary("VavilovSamplerTest Ar", "Ar",
                                                  1.662e-3 * CLHEP::g / CLHEP::cm3, kStateGas);
  const ZqParticleDefinition* muon = ZqMuonMinus::Definition();
  const double energy = muon->GetPDGMass() * (std::sqrt(17.0) - 1.0); // beta gamma 4
  const double cut = 0.12;
  const ZqLandauStraggling::Parameters p = straggling.Compute(muon, energy, argon, 10.0, cut);
  EXPECT_NEAR(p.Kappa(), 0.001, 0.0002);
  // The step's mean collision loss, of all transfers.
  const double collisionLoss = straggling.Compute(muon, energy, argon, 10.0).mean;
  std::vector<double> losses;
  for (int i = 0; i < 200000; ++i) {
    losses.push_back(straggling.SampleDeposit(muon, energy, argon, 10.0, collisionLoss, cut));
  }
  const LossPeak peak = FindLossPeak(losses);
  EXPECT_NEAR(peak.fwhm / p.xi, 4.02, 0.2);
  const ZqStoppingPower power(muon, ZqIonisationParameters(argon));
  EXPECT_NEAR(peak.mean, power.RestrictedCollisionDEDX(energy, cut) * 10.0, 0.01 * peak.mean);
  EXPECT_LT(*std::max_element(losses.begin(), losses.end()), 1.0e3 * p.xi);
}
