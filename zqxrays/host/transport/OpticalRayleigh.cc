#include "zqxrays/host/transport/OpticalRayleigh.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Random/RandomEngine.h>

#include <algorithm>
#include <cmath>

ZqOpticalRayleigh::Scattered ZqOpticalRayleigh::operator()(const CLHEP::Hep3Vector& e,
                                                           CLHEP::HepRandomEngine& engine) const {
  for (;;) {
    const double cosine = 2.0 * engine.flat() - 1.0;
    const double phi = ZqPhysicalConstants::kTwoPi * engine.flat();
    const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
    const CLHEP::Hep3Vector k(sine * std::cos(phi), sine * std::sin(phi), cosine);
    const double along = e.dot(k);
    if (engine.flat() < 1.0 - along * along) {
      return {k, (e - along * k).unit()};
    }
  }
}

double ZqAerogelRayleighLength(double clarity, double energy) {
  using namespace ZqPhysicalConstants;
  const double lambdaUm = kTwoPi * kHbarc / energy * 1.0e3; // mm to um
  const double lengthCm = std::pow(lambdaUm, 4) / clarity;
  return lengthCm * 10.0;
}
