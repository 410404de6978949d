// The X-ray transition radiation of a regular stack of N plates, each followed
// by a gas gap, computed from the amplitude of the 2N interfaces: an
// independent reference for the radiator models. Small angles, photon energy
// E = hbar omega, media of plasma energies wp (from their electron densities)
// and linear photo-absorption mu (xraylib). With the phase per length of a
// medium k = (E / 2 hbar c)(1/gamma^2 + theta^2 + wp^2/E^2), the plate and gap
// phases phi_p = k_p a and phi_g = k_g b, and the amplitude damping
// exp(-mu t / 2) over the path that a photon made at an interface has still to
// cross to leave the stack, the 2N interface amplitudes sum to
//   A = e^(-s_g/2) (e^(-s_p/2) - e^(i phi_p)) sum_(j<N) e^(-j (i Phi + s / 2))
// (s_p = mu_p a, s_g = mu_g b, s = s_p + s_g, Phi = phi_p + phi_g; j counts
// the periods behind), and the photons per crossing are
//   d2N / dE dtheta^2 = (alpha / (pi E)) theta^2 D^2 |A|^2,
//   D = 1/(1/gamma^2 + theta^2 + wp_p^2/E^2) - 1/(1/gamma^2 + theta^2 + wg^2/E^2),
// integrated over theta^2 on a grid that resolves every interference
// resonance (Simpson), then over log E (Simpson). Nothing of the radiator
// classes is used.
#pragma once

#include "zqxrays/host/transport/XrayCrossSections.hh"

class ZqMaterial;

class ZqPeriodicStackYield {
public:
  // Thicknesses in mm; without absorption the media are transparent.
  ZqPeriodicStackYield(const ZqMaterial& plate, const ZqMaterial& gas, double plateThickness,
                       double gasThickness, int plates, bool absorption = true);

  // d2N / dE dtheta^2 (1/MeV per rad^2) at E (MeV), theta^2 and gamma.
  double AngularDensity(double energy, double theta2, double gamma) const;
  // dN / dE (1/MeV): the angular density integrated over theta^2.
  double SpectralDensity(double energy, double gamma) const;
  // Photons per crossing with energies from eMin to eMax (MeV).
  double Photons(double gamma, double eMin, double eMax) const;

private:
  // The optical depths mu t of one plate and one gap at E.
  double PlateDepth(double energy) const;
  double GasDepth(double energy) const;
  // What the density needs of one photon energy, computed once for all angles.
  struct AtEnergy {
    double energy;
    double gasTransmission;   // e^(-s_g / 2)
    double plateTransmission; // e^(-s_p / 2)
    double periodDamping;     // s / 2
  };
  AtEnergy Prepare(double energy) const;
  double Density(const AtEnergy& at, double theta2, double gamma) const;

  ZqXrayCrossSections fPlateData;
  ZqXrayCrossSections fGasData;
  double fPlateThickness;
  double fGasThickness;
  int fPlates;
  bool fAbsorption;
  double fPlatePlasma2; // MeV^2
  double fGasPlasma2;
};
