#include "zqxrays/binding/eloss/StoppingPower.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <algorithm>
#include <cmath>

namespace {

using ZqPhysicalConstants::kElectronMass;
using ZqPhysicalConstants::kElectronRadius;
using ZqPhysicalConstants::kFineStructure;
constexpr double kLn10 = 2.302585092994046;
// 2 pi r_e^2 m c^2, the prefactor of the collision stopping power per electron, MeV mm^2.
constexpr double kTwoPiRe2Mc2 =
    ZqPhysicalConstants::kTwoPi * kElectronRadius * kElectronRadius * kElectronMass;
// The Bethe logarithm ln(2 m c^2 beta^2 gamma^2 / I) below which the low-speed form takes over.
constexpr double kLowSpeedLogarithm = 2.0 / 3.0;

} // namespace

ZqStoppingPower::ZqStoppingPower(const ZqParticleDefinition* particle,
                                 const ZqIonisationParameters& parameters)
    : fParameters(parameters), fMass(particle->GetPDGMass()),
      fChargeSquared(particle->GetPDGCharge() * particle->GetPDGCharge()) {
  // The match is by address against the shared definitions, so whatever is neither of the two,
  // muons included, is treated as heavy.
  if (particle == ZqElectron::Definition()) {
    fKind = Kind::kElectron;
  } else if (particle == ZqPositron::Definition()) {
    fKind = Kind::kPositron;
  } else {
    fKind = Kind::kHeavy;
  }
  const ZqString& type = particle->GetParticleType();
  // Read by BetheDEDX, so it must be set before the call below that fills fLowSpeedDEDX.
  fSpinHalf = type == "lepton" || type == "baryon";

  if (fKind == Kind::kHeavy) {
    // With x for the Bethe logarithm, the stopping power goes roughly as x / T, whose logarithmic
    // slope is 1/x - 1: at x = 2/3 this is 1/2, the slope of sqrt(T). For a proton and I = 7.5e-5
    // MeV, betaGammaSquared is about 1.43e-4 and the join lies near 0.067 MeV.
    const double betaGammaSquared = std::exp(kLowSpeedLogarithm) *
                                    fParameters.GetMeanExcitationEnergy() / (2.0 * kElectronMass);
    fLowSpeedKineticEnergy = fMass * (std::sqrt(1.0 + betaGammaSquared) - 1.0);
    fLowSpeedDEDX = BetheDEDX(fLowSpeedKineticEnergy);
    return;
  }
  const ZqMaterial* material = fParameters.GetMaterial();
  const double* atoms = material->GetVecNbOfAtomsPerVolume();
  for (std::size_t i = 0; i < material->GetNumberOfElements(); ++i) {
    // Z (Z + 1) counts the nucleus as Z^2 and the atomic electrons as Z more; for Z = 6 it is 42.
    const int Z = material->GetElement(i)->GetZasInt();
    fRadiators.push_back(
        {atoms[i], double(Z) * (Z + 1), ZqIonisationParameters::CompleteScreeningFactor(Z)});
  }
}

double ZqStoppingPower::DensityCorrection(double betaGammaSquared) const {
  // Half the logarithm of the square is the logarithm of beta gamma itself, here in base 10:
  // betaGammaSquared = 100 gives 1.
  return fParameters.DensityCorrection(0.5 * std::log(betaGammaSquared) / kLn10);
}

double ZqStoppingPower::CollisionDEDX(double kineticEnergy) const {
  if (kineticEnergy <= 0.0) {
    return 0.0;
  }
  if (fKind != Kind::kHeavy) {
    return ElectronCollisionDEDX(kineticEnergy);
  }
  // At a quarter of the join energy the square root gives half of fLowSpeedDEDX.
  if (kineticEnergy < fLowSpeedKineticEnergy) {
    // Electronic stopping proportional to the velocity, i.e. to sqrt(T) at low speed.
    return fLowSpeedDEDX * std::sqrt(kineticEnergy / fLowSpeedKineticEnergy);
  }
  return BetheDEDX(kineticEnergy);
}

double ZqStoppingPower::MaxEnergyTransfer(double kineticEnergy) const {
  if (fKind == Kind::kElectron) {
    return 0.5 * kineticEnergy;
  }
  if (fKind == Kind::kPositron) {
    return kineticEnergy;
  }
  const double tau = kineticEnergy / fMass;
  const double gamma = 1.0 + tau;
  const double ratio = kElectronMass / fMass;
  return 2.0 * kElectronMass * tau * (tau + 2.0) / (1.0 + ratio * (2.0 * gamma + ratio));
}

double ZqStoppingPower::RestrictedCollisionDEDX(double kineticEnergy, double cut) const {
  const double full = CollisionDEDX(kineticEnergy);
  const double tmax = MaxEnergyTransfer(kineticEnergy);
  if (!(full > 0.0) || cut >= tmax) {
    return full;
  }
  if (!(cut > 0.0)) {
    return 0.0;
  }
  // At low speed the fraction of the Bethe formula where it holds.
  const double T =
      fKind == Kind::kHeavy ? std::max(kineticEnergy, fLowSpeedKineticEnergy) : kineticEnergy;
  const double all = fKind == Kind::kHeavy ? BetheBracket(T, MaxEnergyTransfer(T))
                                           : ElectronBracket(T, MaxEnergyTransfer(T));
  const double part = fKind == Kind::kHeavy ? BetheBracket(T, std::min(cut, MaxEnergyTransfer(T)))
                                            : ElectronBracket(T, cut);
  return full * std::clamp(part / all, 0.0, 1.0);
}

double ZqStoppingPower::BetheBracket(double kineticEnergy, double cut) const {
  const double tau = kineticEnergy / fMass;
  const double gamma = 1.0 + tau;
  const double betaGammaSquared = tau * (tau + 2.0);
  const double betaSquared = betaGammaSquared / (gamma * gamma);
  const double tmax = MaxEnergyTransfer(kineticEnergy);
  const double I = fParameters.GetMeanExcitationEnergy();
  double bracket = std::log(2.0 * kElectronMass * betaGammaSquared * cut / (I * I)) -
                   betaSquared * (1.0 + cut / tmax) - DensityCorrection(betaGammaSquared);
  if (fSpinHalf) {
    const double fraction = cut / (kineticEnergy + fMass);
    bracket += 0.25 * fraction * fraction;
  }
  return bracket;
}

double ZqStoppingPower::BetheDEDX(double kineticEnergy) const {
  const double tau = kineticEnergy / fMass;
  const double gamma = 1.0 + tau;
  const double betaSquared = tau * (tau + 2.0) / (gamma * gamma);
  return kTwoPiRe2Mc2 * fParameters.GetElectronDensity() * fChargeSquared *
         BetheBracket(kineticEnergy, MaxEnergyTransfer(kineticEnergy)) / betaSquared;
}

double ZqStoppingPower::ElectronBracket(double kineticEnergy, double cut) const {
  const double tau = kineticEnergy / kElectronMass;
  const double gamma = tau + 1.0;
  const double betaGammaSquared = tau * (tau + 2.0);
  const double betaSquared = betaGammaSquared / (gamma * gamma);
  const double excitation = fParameters.GetMeanExcitationEnergy() / kElectronMass;
  const double d = std::min(cut, MaxEnergyTransfer(kineticEnergy)) / kElectronMass;
  double f;
  if (fKind == Kind::kElectron) {
    // Moller scattering of identical particles, transfers up to d (at most tau / 2).
    f = -1.0 - betaSquared + std::log((tau - d) * d) + tau / (tau - d) +
        (0.5 * d * d + (2.0 * tau + 1.0) * std::log1p(-d / tau)) / (gamma * gamma);
  } else {
    // Bhabha scattering, transfers up to d (at most tau).
    const double y = 1.0 / (gamma + 1.0);
    const double d2 = d * d;
    const double d3 = d2 * d;
    f = std::log(tau * d) - betaSquared / tau *
                                (tau + 2.0 * d - 1.5 * d2 * y - (d - d3 / 3.0) * y * y -
                                 (0.5 * d2 - tau * d3 / 3.0 + 0.25 * d2 * d2) * y * y * y);
  }
  return std::log(2.0 * (tau + 2.0) / (excitation * excitation)) + f -
         DensityCorrection(betaGammaSquared);
}

double ZqStoppingPower::ElectronCollisionDEDX(double kineticEnergy) const {
  const double tau = kineticEnergy / kElectronMass;
  const double gamma = tau + 1.0;
  const double betaSquared = tau * (tau + 2.0) / (gamma * gamma);
  return kTwoPiRe2Mc2 * fParameters.GetElectronDensity() *
         ElectronBracket(kineticEnergy, MaxEnergyTransfer(kineticEnergy)) / betaSquared;
}

double ZqStoppingPower::RadiativeDEDX(double kineticEnergy) const {
  if (fKind == Kind::kHeavy || kineticEnergy <= 0.0) {
    return 0.0;
  }
  const double energy = kineticEnergy + kElectronMass;
  // Screening only lowers the cross section; between the unscreened and the
  // complete-screening limits their cubic power mean joins them smoothly.
  const double unscreenedLog = std::log(2.0 * energy / kElectronMass) - 1.0 / 3.0;
  // The logarithm stays above ln 2 - 1/3 = 0.36 for a positive kinetic energy, so the unscreened
  // cube is never zero. The smaller of the two values dominates the mean: two equal values a give
  // a / cbrt(2), about 0.79 a.
  double sum = 0.0;
  for (const Radiator& radiator : fRadiators) {
    const double unscreened = radiator.unscreened * unscreenedLog;
    sum += radiator.atomsPerVolume /
           std::cbrt(1.0 / (unscreened * unscreened * unscreened) +
                     1.0 / (radiator.screened * radiator.screened * radiator.screened));
  }
  return 4.0 * kFineStructure * kElectronRadius * kElectronRadius * energy * sum;
}
