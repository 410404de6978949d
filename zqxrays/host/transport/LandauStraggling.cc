#include "zqxrays/host/transport/LandauStraggling.hh"

#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/host/ionisation/VavilovSampler.hh"

#include <CLHEP/Units/PhysicalConstants.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxU = 36.0; // -ln(1 - F) of the highest cut, F = 1 - 2.3e-16
// The nodes are spaced evenly in ln(u), which needs a start above 0.
constexpr double kMinU = 1.0e-3;
constexpr int kNodes = 4000;

// 2 pi r_e^2 m c^2: xi = this times the electron density, the length, z^2 / beta^2.
const double kXiFactor = CLHEP::twopi * CLHEP::classic_electr_radius *
                         CLHEP::classic_electr_radius * CLHEP::electron_mass_c2;

} // namespace

struct ZqLandauStraggling::Medium {
  ZqIonisationParameters parameters;
  ZqStoppingPower power;
};

ZqLandauStraggling::ZqLandauStraggling() {
  // Mean below the cut F(u) = 1 - exp(-u): (1/F) * integral of the quantile
  // over r from 0 to F, with r = 1 - exp(-u), dr = exp(-u) du (trapezoids).
  const double step = std::log(kMaxU / kMinU) / (kNodes - 1);
  // Below the first node the integral is taken as its width times the
  // quantile at its middle.
  double previousU = kMinU;
  // -expm1(-u) is 1 - exp(-u) without the loss of digits that the plain subtraction suffers at
  // small u.
  double previousValue = ZqLandauQuantile(-std::expm1(-kMinU)) * std::exp(-kMinU);
  double integral = -std::expm1(-kMinU) * ZqLandauQuantile(-0.5 * std::expm1(-kMinU));
  fCut.push_back(-std::expm1(-kMinU));
  fMean.push_back(integral / fCut.back());
  for (int i = 1; i < kNodes; ++i) {
    // Each u is about 0.26 % above the last: ln(36 / 0.001) / 3999 = 0.00262.
    const double u = kMinU * std::exp(step * i);
    const double r = -std::expm1(-u);
    const double value = ZqLandauQuantile(r) * std::exp(-u);
    integral += 0.5 * (value + previousValue) * (u - previousU);
    previousU = u;
    previousValue = value;
    fCut.push_back(r);
    fMean.push_back(integral / r);
  }
}

ZqLandauStraggling::~ZqLandauStraggling() = default;

const ZqLandauStraggling::Medium&
ZqLandauStraggling::MediumFor(const ZqParticleDefinition* particle, const ZqMaterial* material) {
  // The lookup inserts a null entry for a new pair, filled just below. The map holds pointers to
  // the media, so returned references stay valid as it grows.
  std::unique_ptr<Medium>& medium = fMedia[{particle, material}];
  if (!medium) {
    ZqIonisationParameters parameters(material);
    medium.reset(new Medium{parameters, ZqStoppingPower(particle, parameters)});
  }
  return *medium;
}

ZqLandauStraggling::Parameters ZqLandauStraggling::Compute(const ZqParticleDefinition* particle,
                                                           double kineticEnergy,
                                                           const ZqMaterial* material,
                                                           double length, double cut) {
  const Medium& medium = MediumFor(particle, material);
  const double mass = particle->GetPDGMass();
  const double charge = particle->GetPDGCharge();
  const double gamma = 1.0 + kineticEnergy / mass;
  const double betaGammaSquared = kineticEnergy * (kineticEnergy + 2.0 * mass) / (mass * mass);
  const double betaSquared = betaGammaSquared / (gamma * gamma);
  const double I = medium.parameters.GetMeanExcitationEnergy();
  Parameters p;
  p.xi = kXiFactor * material->GetElectronDensity() * length * charge * charge / betaSquared;
  const double delta = medium.parameters.DensityCorrection(0.5 * std::log10(betaGammaSquared));
  p.mostProbable = p.xi * (std::log(2.0 * CLHEP::electron_mass_c2 * betaGammaSquared / I) +
                           std::log(p.xi / I) + 0.200 - betaSquared - delta);
  p.tmax = medium.power.MaxEnergyTransfer(kineticEnergy);
  p.cut = std::min(cut, p.tmax);
  p.betaSquared = betaSquared;
  p.mean = medium.power.RestrictedCollisionDEDX(kineticEnergy, cut) * length;
  return p;
}

// Means outside the table are not extrapolated: below it the smallest cut is used, above it the
// distribution is left whole (1.0).
double ZqLandauStraggling::CutForMean(double mean) const {
  if (mean <= fMean.front()) {
    return fCut.front();
  }
  if (mean >= fMean.back()) {
    return 1.0;
  }
  // The returns above ensure that i has a node on both sides. A mean a quarter of the way between
  // two nodes gives w = 0.25 and a cut a quarter of the way between theirs.
  const std::size_t i = std::upper_bound(fMean.begin(), fMean.end(), mean) - fMean.begin();
  const double w = (mean - fMean[i - 1]) / (fMean[i] - fMean[i - 1]);
  return fCut[i - 1] + w * (fCut[i] - fCut[i - 1]);
}

double ZqLandauStraggling::MeanDeposit(const ZqParticleDefinition* particle, double kineticEnergy,
                                       const ZqMaterial* material, double meanLoss, double cut) {
  const Medium& medium = MediumFor(particle, material);
  const double collision = medium.power.CollisionDEDX(kineticEnergy);
  if (!(collision > 0.0) || !(meanLoss > 0.0)) {
    return 0.0;
  }
  return meanLoss *
         std::min(1.0, medium.power.RestrictedCollisionDEDX(kineticEnergy, cut) / collision);
}

double ZqLandauStraggling::SampleDeposit(const ZqParticleDefinition* particle, double kineticEnergy,
                                         const ZqMaterial* material, double length, double meanLoss,
                                         double cut) {
  Parameters p = Compute(particle, kineticEnergy, material, length, cut);
  p.mean = MeanDeposit(particle, kineticEnergy, material, meanLoss, cut);
  if (!(p.xi > 0.0) || !(p.mean > 0.0)) {
    ZqFlatRandom(); // one draw whatever the step
    return std::clamp(p.mean, 0.0, kineticEnergy);
  }
  if (p.Kappa() >= ZqVavilovSampler::kVavilovKappa) {
    // Heavy particles' spectrum has the spin-0 factor; electrons' is taken as free.
    const bool heavy = particle->GetPDGMass() > 2.0 * CLHEP::electron_mass_c2;
    const ZqVavilovSampler::Step step{p.mean, p.xi, p.cut, p.tmax, heavy ? p.betaSquared : 0.0};
    return std::clamp(ZqVavilovSampler()(step, ZqThreadEngine()), 0.0, kineticEnergy);
  }
  // The standard variable lambda maps to the loss mostProbable + xi (lambda - peak).
  const double lambdaMean = kLandauPeak + (p.mean - p.mostProbable) / p.xi;
  const double cutForMean = lambdaMean >= fMean.front() ? CutForMean(lambdaMean) : 0.0;
  // A cut whose top deposit exceeds the particle's energy would lose its mean
  // to the clamp below.
  if (cutForMean == 0.0 ||
      !(p.mostProbable + p.xi * (ZqLandauQuantile(cutForMean) - kLandauPeak) <= kineticEnergy)) {
    ZqFlatRandom(); // one draw whatever the step
    return std::clamp(p.mean, 0.0, kineticEnergy);
  }
  const double lambda = ZqLandauDeviate(cutForMean);
  return std::clamp(p.mostProbable + p.xi * (lambda - kLandauPeak), 0.0, kineticEnergy);
}
