#include "zqxrays/host/transport/XrayCrossSections.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/Sampling.hh"

#include <CLHEP/Units/PhysicalConstants.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <xraylib.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kKeV = 1.0e-3; // MeV
const double kElectronMass = CLHEP::electron_mass_c2;
constexpr int kMaxTries = 1000; // rejection tries before the last candidate is kept

// xraylib takes keV and answers in cm^2/g. The null error argument drops its error report, and a
// failed lookup then counts as 0.
double CrossSectionPerMass(ZqXrayCrossSections::Interaction interaction, int Z, double energy) {
  const double keV = energy / kKeV;
  switch (interaction) {
  case ZqXrayCrossSections::kPhoto:
    return CS_Photo(Z, keV, nullptr);
  case ZqXrayCrossSections::kCompton:
    return CS_Compt(Z, keV, nullptr);
  case ZqXrayCrossSections::kRayleigh:
    return CS_Rayl(Z, keV, nullptr);
  }
  return 0.0;
}

bool InRange(double energy) {
  return energy >= ZqXrayCrossSections::kMinEnergy && energy <= ZqXrayCrossSections::kMaxEnergy;
}

} // namespace

ZqXrayCrossSections::ZqXrayCrossSections(const ZqMaterial& material) {
  for (std::size_t i = 0; i < material.GetNumberOfElements(); ++i) {
    fZ.push_back(material.GetElement(i)->GetZasInt());
    fRayleigh.emplace_back(fZ.back(), kMaxEnergy);
    fWeight.push_back(material.GetFractionVector()[i] * material.GetDensity() * CLHEP::cm2 /
                      CLHEP::g);
  }
}

double ZqXrayCrossSections::Coefficient(Interaction interaction, double energy) const {
  if (!InRange(energy)) {
    return 0.0;
  }
  double mu = 0.0;
  for (std::size_t i = 0; i < fZ.size(); ++i) {
    mu += fWeight[i] * CrossSectionPerMass(interaction, fZ[i], energy);
  }
  return mu;
}

std::size_t ZqXrayCrossSections::ChooseElement(Interaction interaction, double energy,
                                               double u) const {
  const double target = u * Coefficient(interaction, energy);
  double sum = 0.0;
  // With shares 0.03 and 0.01 and u = 0.8, the target 0.032 passes the first and index 1 is
  // returned. The last element is not tested, so rounding cannot leave the draw without an
  // element.
  for (std::size_t i = 0; i + 1 < fZ.size(); ++i) {
    sum += fWeight[i] * CrossSectionPerMass(interaction, fZ[i], energy);
    if (target < sum) {
      return i;
    }
  }
  return fZ.size() - 1;
}

double ZqXrayCrossSections::SampleCosine(Interaction interaction, std::size_t element,
                                         double energy) const {
  if (interaction == kRayleigh) {
    return fRayleigh[element].SampleCosine(std::min(energy, kMaxEnergy));
  }
  const int Z = fZ[element];
  const double keV = energy / kKeV;
  double cosine = 1.0;
  for (int i = 0; i < kMaxTries; ++i) {
    cosine = 2.0 * ZqFlatRandom() - 1.0;
    const double q = MomentTransf(keV, std::acos(cosine), nullptr);
    // Klein-Nishina over r_e^2, at most 1, times S(q) / Z (at most 1).
    const double ratio = 1.0 / (1.0 + energy / kElectronMass * (1.0 - cosine));
    const double kleinNishina =
        0.5 * ratio * ratio * (ratio + 1.0 / ratio - (1.0 - cosine * cosine));
    if (ZqFlatRandom() < kleinNishina * SF_Compt(Z, q, nullptr) / Z) {
      break;
    }
  }
  return cosine;
}
