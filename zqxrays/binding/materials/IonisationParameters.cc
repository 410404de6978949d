#include "zqxrays/binding/materials/IonisationParameters.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <cmath>

namespace {

using ZqPhysicalConstants::kElectronRadius;
using ZqPhysicalConstants::kFineStructure;
constexpr double kTwoLn10 = 4.605170185988092; // 2 ln 10: delta = 2 ln(beta gamma) at high energy
using ZqPhysicalConstants::kElectronVolt;

// Mean excitation energies of the elements, Z = 1 to 98, in eV (ICRU Reports 37
// and 49; the values also used by the NIST stopping-power and attenuation tables).
constexpr double kElementI[98] = {
    19.2,  41.8,  40.0,  63.7,  76.0,  78.0,  82.0,  95.0,  115.0, 137.0, // H - Ne
    149.0, 156.0, 166.0, 173.0, 173.0, 180.0, 174.0, 188.0, 190.0, 191.0, // Na - Ca
    216.0, 233.0, 245.0, 257.0, 272.0, 286.0, 297.0, 311.0, 322.0, 330.0, // Sc - Zn
    334.0, 350.0, 347.0, 348.0, 343.0, 352.0, 363.0, 366.0, 379.0, 393.0, // Ga - Zr
    417.0, 424.0, 428.0, 441.0, 449.0, 470.0, 470.0, 469.0, 488.0, 488.0, // Nb - Sn
    487.0, 485.0, 491.0, 482.0, 488.0, 491.0, 501.0, 523.0, 535.0, 546.0, // Sb - Nd
    560.0, 574.0, 580.0, 591.0, 614.0, 628.0, 650.0, 658.0, 674.0, 684.0, // Pm - Yb
    694.0, 705.0, 718.0, 727.0, 736.0, 746.0, 757.0, 790.0, 790.0, 800.0, // Lu - Hg
    810.0, 823.0, 823.0, 830.0, 825.0, 794.0, 827.0, 826.0, 841.0, 847.0, // Tl - Th
    878.0, 890.0, 902.0, 921.0, 934.0, 939.0, 952.0, 966.0};              // Pa - Cf

// In compounds the light elements bind differently from their free state; the
// ICRU-37 values for their contribution to a compound (eV), condensed and gas.
double CompoundMeanExcitationEnergy(int Z, bool gas) {
  switch (Z) {
  case 1:
    return 19.2;
  case 6:
    return gas ? kElementI[5] : 81.0;
  case 7:
    return 82.0;
  case 8:
    return gas ? 95.0 : 106.0;
  case 9:
    return gas ? kElementI[8] : 112.0;
  case 17:
    return gas ? kElementI[16] : 180.0;
  default:
    return kElementI[Z - 1];
  }
}

// Below this density a material of undefined state is taken for a gas.
const double kGasDensityLimit = 0.01 * CLHEP::g / CLHEP::cm3;

} // namespace

ZqIonisationParameters::ZqIonisationParameters(const ZqMaterial* material)
    : fMaterial(material), fElectronDensity(material->GetElectronDensity()) {
  ComputeMeanExcitationEnergy();
  ComputeDensityEffect();
  ComputeRadiationLength();
}

double ZqIonisationParameters::CompleteScreeningFactor(int Z) {
  // Radiation logarithms L_rad and L'_rad; the Thomas-Fermi forms fail for the
  // lightest atoms, whose values come from Hartree-Fock form factors.
  static constexpr double kLrad[4] = {5.31, 4.79, 4.74, 4.71};
  static constexpr double kLradPrime[4] = {6.144, 5.621, 5.805, 5.924};
  const double z = Z;
  const double lrad = Z <= 4 ? kLrad[Z - 1] : std::log(184.15 / std::cbrt(z));
  const double lradPrime = Z <= 4 ? kLradPrime[Z - 1] : std::log(1194.0 / std::cbrt(z * z));
  // Coulomb correction f(Z) of the Bethe-Heitler cross section.
  const double a2 = std::pow(kFineStructure * z, 2);
  const double coulomb =
      a2 * (1.0 / (1.0 + a2) + 0.20206 + a2 * (-0.0369 + a2 * (0.0083 - 0.002 * a2)));
  return z * z * (lrad - coulomb) + z * lradPrime;
}

bool ZqIonisationParameters::IsGas() const {
  const ZqState state = fMaterial->GetState();
  return state == kStateGas ||
         (state == kStateUndefined && fMaterial->GetDensity() < kGasDensityLimit);
}

void ZqIonisationParameters::ComputeMeanExcitationEnergy() {
  if (fMaterial->GetMeanExcitationEnergy() > 0.0) {
    fMeanExcitationEnergy = fMaterial->GetMeanExcitationEnergy();
    fLogMeanExcitationEnergy = std::log(fMeanExcitationEnergy);
    return;
  }
  // Bragg additivity: ln I is the mean of the atoms' ln I weighted by electrons.
  const std::size_t n = fMaterial->GetNumberOfElements();
  const double* atoms = fMaterial->GetVecNbOfAtomsPerVolume();
  const bool compound = n > 1;
  const bool gas = IsGas();
  double electrons = 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const int Z = fMaterial->GetElement(i)->GetZasInt();
    const double I = compound ? CompoundMeanExcitationEnergy(Z, gas) : kElementI[Z - 1];
    electrons += atoms[i] * Z;
    sum += atoms[i] * Z * std::log(I * kElectronVolt);
  }
  fLogMeanExcitationEnergy = sum / electrons;
  fMeanExcitationEnergy = std::exp(fLogMeanExcitationEnergy);
}

void ZqIonisationParameters::ComputeDensityEffect() {
  // hbar omega_p = hbar c sqrt(4 pi n_e r_e).
  fPlasmaEnergy = std::sqrt(ZqPhysicalConstants::kPlasmaCof * fElectronDensity);
  fCdensity = 1.0 + 2.0 * std::log(fMeanExcitationEnergy / fPlasmaEnergy);
  const double C = fCdensity;
  // Sternheimer and Peierls: x0 and x1 from -C and I, for condensed media and gases.
  if (IsGas()) {
    fX1density = 4.0;
    if (C < 10.0) {
      fX0density = 1.6;
    } else if (C < 10.5) {
      fX0density = 1.7;
    } else if (C < 11.0) {
      fX0density = 1.8;
    } else if (C < 11.5) {
      fX0density = 1.9;
    } else if (C < 12.25) {
      fX0density = 2.0;
    } else if (C < 13.804) {
      fX0density = 2.0;
      fX1density = 5.0;
    } else {
      fX0density = 0.326 * C - 2.5;
      fX1density = 5.0;
    }
  } else if (fMeanExcitationEnergy < 100.0 * kElectronVolt) {
    fX0density = C < 3.681 ? 0.2 : 0.326 * C - 1.0;
    fX1density = 2.0;
  } else {
    fX0density = C < 5.215 ? 0.2 : 0.326 * C - 1.5;
    fX1density = 3.0;
  }
  fMdensity = 3.0;
  // a makes delta continuous at x0, where it rises from 0.
  fAdensity = (C - kTwoLn10 * fX0density) / std::pow(fX1density - fX0density, fMdensity);
}

double ZqIonisationParameters::DensityCorrection(double x) const {
  if (x < fX0density) {
    return 0.0;
  }
  const double delta = kTwoLn10 * x - fCdensity;
  return x < fX1density ? delta + fAdensity * std::pow(fX1density - x, fMdensity) : delta;
}

void ZqIonisationParameters::ComputeRadiationLength() {
  const double* atoms = fMaterial->GetVecNbOfAtomsPerVolume();
  double inverse = 0.0;
  for (std::size_t i = 0; i < fMaterial->GetNumberOfElements(); ++i) {
    inverse += atoms[i] * CompleteScreeningFactor(fMaterial->GetElement(i)->GetZasInt());
  }
  inverse *= 4.0 * kFineStructure * kElectronRadius * kElectronRadius;
  fRadiationLength = 1.0 / inverse;
}
