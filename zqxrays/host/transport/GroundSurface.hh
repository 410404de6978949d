// The microfacet that an optical photon meets on a ground interface: a facet
// normal leaning from the mean normal N by a polar angle alpha = |g|, g drawn
// from a Gaussian of width sigma_alpha (tries with alpha of pi/2 or more are
// drawn again), at a uniform azimuth, and kept with the probability k . n_f
// (the facet's area seen by the photon; facets it would meet from behind are
// never kept). A width of 0 gives N itself.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

namespace CLHEP {
class HepRandomEngine;
}

class ZqGroundSurface {
public:
  // Tries before the mean normal is taken (a photon grazing the surface
  // meets a facet seldom); never reached in practice for widths of tens of
  // degrees.
  static constexpr int kMaxTries = 1000;

  explicit ZqGroundSurface(double sigmaAlpha) : fSigmaAlpha(sigmaAlpha) {}

  // A facet normal for the unit direction k at the mean unit normal N
  // (k . N > 0; both normals point along the motion).
  CLHEP::Hep3Vector operator()(const CLHEP::Hep3Vector& k, const CLHEP::Hep3Vector& normal,
                               CLHEP::HepRandomEngine& engine) const;

private:
  double fSigmaAlpha;
};
