// Linear attenuation coefficients (1/mm) of X-ray photons in one material from
// xraylib's cross sections per mass: photo-absorption (CS_Photo), incoherent
// (CS_Compt) and coherent (CS_Rayl) scattering per element, weighted by mass
// fraction and density. They are the data the Sandia coefficients of
// ZqSandiaTable are fitted to. Also what an interaction needs: the element
// that takes part and the scattering angles with the elements' form factors.
//
// xraylib's data span kMinEnergy to kMaxEnergy. Above it the photon does not
// interact here (pair production and the like are not modelled); below it the
// photon is absorbed where it is.
#pragma once

#include "zqxrays/host/transport/RayleighAngles.hh"

#include <vector>

class ZqMaterial;

class ZqXrayCrossSections {
public:
  static constexpr double kMinEnergy = 1.0e-4; // MeV, 0.1 keV
  static constexpr double kMaxEnergy = 0.8;    // MeV, 800 keV

  enum Interaction { kPhoto = 0, kCompton = 1, kRayleigh = 2 };

  explicit ZqXrayCrossSections(const ZqMaterial& material);

  // The coefficient of one interaction at a photon energy (MeV), 1/mm; 0
  // outside the data's range.
  double Coefficient(Interaction interaction, double energy) const;

  // The element (index into the material) of an interaction at that energy,
  // chosen with probability proportional to its share of the coefficient,
  // from a uniform number u in (0, 1).
  std::size_t ChooseElement(Interaction interaction, double energy, double u) const;
  int GetZ(std::size_t element) const { return fZ[element]; }

  // Cosine of the scattering angle of a photon of that energy off the element,
  // from draws of ZqFlatRandom: Compton by rejection from uniform cosines on
  // Klein-Nishina times the incoherent scattering function S(q) / Z (giving
  // up after a bounded number of tries with the last candidate), Rayleigh
  // from the squared form factor's cumulative distribution of the momentum
  // transfer and the Thomson factor (1 + cos^2) / 2 (ZqRayleighAngles), which
  // never gives up.
  double SampleCosine(Interaction interaction, std::size_t element, double energy) const;

private:
  std::vector<int> fZ;
  std::vector<ZqRayleighAngles> fRayleigh; // per element
  std::vector<double> fWeight;             // mass fraction times density, in cm^2/g per mm
};
