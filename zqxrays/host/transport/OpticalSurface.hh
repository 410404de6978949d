// The finish of one face of a layer, as optical photons meet it from either
// side: a mirror, which reflects specularly with the probability
// `reflectivity` (over photon energy, MeV) and absorbs otherwise, or a ground
// interface between the two media, whose microfacet normals lean from the
// face's normal by polar angles drawn from a Gaussian of width `sigmaAlpha`
// (rad). Shared, read-only, by the transports of every thread.
#pragma once

#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include <memory>

struct ZqOpticalSurface {
  enum class Kind { kMirror, kGround };
  Kind kind = Kind::kMirror;
  std::shared_ptr<const ZqPhysicsOrderedFreeVector> reflectivity; // mirror: 0 to 1
  double sigmaAlpha = 0.0;                                        // ground: rad, 0 or more
};
