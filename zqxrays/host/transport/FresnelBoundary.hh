// What an optical photon does where it meets the smooth interface of two
// transparent media of refractive indices n1 (the side it comes from) and n2:
// it is reflected or transmitted with the probabilities of Fresnel's
// equations for its own linear polarisation, or totally reflected beyond the
// critical angle, sin(theta) > n2 / n1.
//
// With the unit normal N pointing into the second medium (k . N > 0 for the
// direction k), s = k x N / |k x N| is normal to the plane of incidence and
// each wave's p direction is k' x s, so that (E_s, E_p) of the three waves are
// related by
//   r_s = (n1 cos i - n2 cos t) / (n1 cos i + n2 cos t),
//   r_p = (n2 cos i - n1 cos t) / (n2 cos i + n1 cos t),
//   t_s = 2 n1 cos i / (n1 cos i + n2 cos t),
//   t_p = 2 n1 cos i / (n2 cos i + n1 cos t)
// (continuity of the tangential E and H at the interface). A photon of
// polarisation E = a_s s + a_p p is reflected with the probability
// R = a_s^2 r_s^2 + a_p^2 r_p^2, and leaves with the polarisation of the wave
// it joins, normalised: r_s a_s s + r_p a_p p_r or t_s a_s s + t_p a_p p_t.
// At normal incidence the polarisation itself serves as s. In total internal
// reflection the photon keeps its s and p shares: the phase that the
// reflection puts between them would make it elliptical, and a photon here is
// linearly polarised.
//
// Directions follow Snell's law: reflected k - 2 (k . N) N, refracted
// (n1/n2) k + (cos t - (n1/n2) cos i) N.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

namespace CLHEP {
class HepRandomEngine;
}

class ZqFresnelBoundary {
public:
  struct Outcome {
    CLHEP::Hep3Vector direction;    // unit
    CLHEP::Hep3Vector polarization; // unit, perpendicular to the direction
    bool reflected = false;
    bool totalInternal = false; // reflected beyond the critical angle
  };

  // n1, n2 > 0: the indices before and after the interface.
  ZqFresnelBoundary(double n1, double n2) : fN1(n1), fN2(n2) {}

  // The photon of unit direction k and unit polarisation e (perpendicular to
  // k) at the interface of unit normal N (k . N > 0); one uniform draw.
  Outcome operator()(const CLHEP::Hep3Vector& k, const CLHEP::Hep3Vector& e,
                     const CLHEP::Hep3Vector& normal, CLHEP::HepRandomEngine& engine) const;

  // The specular reflection of a direction and of a polarisation at a
  // perfect mirror of unit normal N: k - 2 (k . N) N, and -e + 2 (e . N) N
  // (the tangential field reversed).
  static CLHEP::Hep3Vector Reflect(const CLHEP::Hep3Vector& k, const CLHEP::Hep3Vector& normal);
  static CLHEP::Hep3Vector ReflectPolarization(const CLHEP::Hep3Vector& e,
                                               const CLHEP::Hep3Vector& normal);

private:
  double fN1;
  double fN2;
};
