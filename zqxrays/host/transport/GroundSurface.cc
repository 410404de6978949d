#include "zqxrays/host/transport/GroundSurface.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Random/RandGaussQ.h>
#include <CLHEP/Random/RandomEngine.h>

#include <cmath>

CLHEP::Hep3Vector ZqGroundSurface::operator()(const CLHEP::Hep3Vector& k,
                                              const CLHEP::Hep3Vector& normal,
                                              CLHEP::HepRandomEngine& engine) const {
  using ZqPhysicalConstants::kPi;
  using ZqPhysicalConstants::kTwoPi;
  if (!(fSigmaAlpha > 0.0)) {
    return normal;
  }
  for (int tries = 0; tries < kMaxTries; ++tries) {
    const double alpha = std::abs(fSigmaAlpha * CLHEP::RandGaussQ::shoot(&engine));
    const double phi = kTwoPi * engine.flat();
    if (alpha >= 0.5 * kPi) {
      continue;
    }
    CLHEP::Hep3Vector facet(std::sin(alpha) * std::cos(phi), std::sin(alpha) * std::sin(phi),
                            std::cos(alpha));
    facet.rotateUz(normal);
    if (engine.flat() < k.dot(facet)) {
      return facet;
    }
  }
  return normal;
}
