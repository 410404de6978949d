#include "zqxrays/host/transport/FresnelBoundary.hh"

#include <CLHEP/Random/RandomEngine.h>

#include <algorithm>
#include <cmath>

namespace {

// Below this squared sine of the angle of incidence the plane of incidence is
// taken as undefined: k x N has lost its digits.
constexpr double kNormalIncidenceSin2 = 1.0e-24;

} // namespace

CLHEP::Hep3Vector ZqFresnelBoundary::Reflect(const CLHEP::Hep3Vector& k,
                                             const CLHEP::Hep3Vector& normal) {
  return k - 2.0 * k.dot(normal) * normal;
}

CLHEP::Hep3Vector ZqFresnelBoundary::ReflectPolarization(const CLHEP::Hep3Vector& e,
                                                         const CLHEP::Hep3Vector& normal) {
  return -e + 2.0 * e.dot(normal) * normal;
}

ZqFresnelBoundary::Outcome ZqFresnelBoundary::operator()(const CLHEP::Hep3Vector& k,
                                                         const CLHEP::Hep3Vector& e,
                                                         const CLHEP::Hep3Vector& normal,
                                                         CLHEP::HepRandomEngine& engine) const {
  const double cosI = std::min(1.0, k.dot(normal));
  const CLHEP::Hep3Vector cross = k.cross(normal);
  const double sin2I = cross.mag2();
  const bool normalIncidence = sin2I < kNormalIncidenceSin2;
  const CLHEP::Hep3Vector s = normalIncidence ? e : cross / std::sqrt(sin2I);
  const double as = e.dot(s);
  const double ap = normalIncidence ? 0.0 : e.dot(k.cross(s));
  const double eta = fN1 / fN2;
  const double sin2T = eta * eta * sin2I;

  Outcome out;
  const CLHEP::Hep3Vector reflected = Reflect(k, normal);
  if (sin2T >= 1.0) {
    (void)engine.flat(); // the same draws in every case
    out.direction = reflected;
    out.polarization = (as * s + ap * reflected.cross(s)).unit();
    out.reflected = out.totalInternal = true;
    return out;
  }
  const double cosT = std::sqrt(1.0 - sin2T);
  const double rs = (fN1 * cosI - fN2 * cosT) / (fN1 * cosI + fN2 * cosT);
  const double rp = (fN2 * cosI - fN1 * cosT) / (fN2 * cosI + fN1 * cosT);
  const double reflectance = as * as * rs * rs + ap * ap * rp * rp;
  if (engine.flat() < reflectance) {
    out.direction = reflected;
    out.polarization = (rs * as * s + rp * ap * reflected.cross(s)).unit();
    out.reflected = true;
    return out;
  }
  const double ts = 2.0 * fN1 * cosI / (fN1 * cosI + fN2 * cosT);
  const double tp = 2.0 * fN1 * cosI / (fN2 * cosI + fN1 * cosT);
  out.direction = (eta * k + (cosT - eta * cosI) * normal).unit();
  out.polarization = (ts * as * s + tp * ap * out.direction.cross(s)).unit();
  return out;
}
