// Rayleigh scattering of an optical photon: the new direction and polarisation
// of a linearly polarised photon scattered by particles much smaller than its
// wavelength (the density fluctuations of a liquid, the silica clusters of
// aerogel). The scattered wave is the field of the dipole the photon's field
// E induces: its intensity in the direction k' goes as 1 - (E . k')^2, and
// its polarisation is the part of E perpendicular to k', normalised.
// Averaged over the polarisations of unpolarised light this is the
// (1 + cos^2 theta) distribution of the scattering angle theta.
//
// The length between scatterings is the material's "RAYLEIGH" (mm, over photon
// energy); ZqAerogelRayleighLength gives it for aerogel from its clarity.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

namespace CLHEP {
class HepRandomEngine;
}

class ZqOpticalRayleigh {
public:
  struct Scattered {
    CLHEP::Hep3Vector direction;    // unit
    CLHEP::Hep3Vector polarization; // unit, perpendicular to the direction
  };

  // The photon of unit polarisation e scattered once: k' drawn isotropically
  // and kept with the probability 1 - (e . k')^2 (two thirds on average; three
  // draws a try).
  Scattered operator()(const CLHEP::Hep3Vector& e, CLHEP::HepRandomEngine& engine) const;
};

// The Rayleigh scattering length (mm) of aerogel of clarity coefficient C
// (um^4 / cm) at the photon energy (MeV): the transmission of a thickness t is
// exp(-C t / lambda^4), so the length is lambda^4 / C, with lambda = h c / E.
double ZqAerogelRayleighLength(double clarity, double energy);
