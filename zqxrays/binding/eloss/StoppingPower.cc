/*
 * Evaluates the stopping power of one particle type in one material from closed formulas. The
 * constructor sorts the particle into electron, positron or heavy and prepares what that kind
 * needs: the low-speed join for heavy particles, a list of elements for the other two.
 * CollisionDEDX and RadiativeDEDX then branch on the kind. After construction the methods only
 * read members.
 */
#include "zqxrays/binding/eloss/StoppingPower.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <cmath>

namespace {

using ZqPhysicalConstants::kElectronMass;
using ZqPhysicalConstants::kElectronRadius;
using ZqPhysicalConstants::kFineStructure;
constexpr double kLn2 = 0.6931471805599453;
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

double ZqStoppingPower::BetheDEDX(double kineticEnergy) const {
  const double tau = kineticEnergy / fMass;
  const double gamma = 1.0 + tau;
  const double betaGammaSquared = tau * (tau + 2.0);
  const double betaSquared = betaGammaSquared / (gamma * gamma);
  const double ratio = kElectronMass / fMass;
  const double tmax =
      2.0 * kElectronMass * betaGammaSquared / (1.0 + ratio * (2.0 * gamma + ratio));
  const double I = fParameters.GetMeanExcitationEnergy();
  // This bracket is twice the usual one, which is why the prefactor holds 2 pi and not 4 pi, and
  // the spin term 1/4 and not 1/8.
  double bracket = std::log(2.0 * kElectronMass * betaGammaSquared * tmax / (I * I)) -
                   2.0 * betaSquared - DensityCorrection(betaGammaSquared);
  if (fSpinHalf) {
    const double fraction = tmax / (kineticEnergy + fMass);
    bracket += 0.25 * fraction * fraction;
  }
  return kTwoPiRe2Mc2 * fParameters.GetElectronDensity() * fChargeSquared * bracket / betaSquared;
}

double ZqStoppingPower::ElectronCollisionDEDX(double kineticEnergy) const {
  const double tau = kineticEnergy / kElectronMass;
  const double gamma = tau + 1.0;
  const double betaGammaSquared = tau * (tau + 2.0);
  const double betaSquared = betaGammaSquared / (gamma * gamma);
  const double excitation = fParameters.GetMeanExcitationEnergy() / kElectronMass;
  double f;
  if (fKind == Kind::kElectron) {
    // Moller scattering of identical particles.
    f = 1.0 - betaSquared + (tau * tau / 8.0 - (2.0 * tau + 1.0) * kLn2) / (gamma * gamma);
  } else {
    // Bhabha scattering.
    const double y = 1.0 / (tau + 2.0);
    f = 2.0 * kLn2 - betaSquared / 12.0 * (23.0 + y * (14.0 + y * (10.0 + 4.0 * y)));
  }
  const double bracket = std::log(tau * tau * (tau + 2.0) / (2.0 * excitation * excitation)) + f -
                         DensityCorrection(betaGammaSquared);
  return kTwoPiRe2Mc2 * fParameters.GetElectronDensity() * bracket / betaSquared;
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
