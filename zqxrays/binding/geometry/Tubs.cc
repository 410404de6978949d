/*
 * Tells where a point lies relative to the tube and how far the surface is, either along a
 * direction or as a direction-free lower bound. The directional methods intersect the line with
 * the end planes and, through CircleCrossings, with the circles of the two radii, then keep the
 * nearest valid hit. An inner radius of 0 skips the inner-surface tests.
 */
#include "zqxrays/binding/geometry/Tubs.hh"

#include "zqxrays/binding/geometry/GeometryTolerance.hh"

#include <algorithm>
#include <cmath>

namespace {
double HalfTolerance() {
  return 0.5 * ZqGeometryTolerance::GetInstance()->GetSurfaceTolerance();
}

// Roots t1 <= t2 of |p_xy + t v_xy| = radius; false when the line does not
// cross the circle (or runs parallel to the axis).
bool CircleCrossings(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v, double radius,
                     double& t1, double& t2) {
  // Solves a t^2 + 2 b t + c = 0, so the usual factors 2 and 4 cancel. For p = (-5, 0), v = (1, 0)
  // and radius 3: a = 1, b = -5, c = 16, the discriminant is 9 and the roots are 2 and 8.
  const double a = v.x() * v.x() + v.y() * v.y();
  if (a == 0.0) {
    return false;
  }
  const double b = p.x() * v.x() + p.y() * v.y();
  const double c = p.x() * p.x() + p.y() * p.y() - radius * radius;
  const double discriminant = b * b - a * c;
  // A line that only touches the circle counts as a miss.
  if (discriminant <= 0.0) {
    return false;
  }
  const double root = std::sqrt(discriminant);
  t1 = (-b - root) / a;
  t2 = (-b + root) / a;
  return true;
}
} // namespace

ZqTubs::ZqTubs(const ZqString& name, double rMin, double rMax, double halfZ)
    : ZqVSolid(name), fRMin(rMin), fRMax(rMax), fHalfZ(halfZ) {}

ZqEInside ZqTubs::Inside(const CLHEP::Hep3Vector& p) const {
  const double delta = HalfTolerance();
  const double rho = p.perp();
  // Largest signed distance beyond one of the surfaces.
  double outside = std::max(std::abs(p.z()) - fHalfZ, rho - fRMax);
  if (fRMin > 0.0) {
    outside = std::max(outside, fRMin - rho);
  }
  // With radii 2 and 5 and half-length 10, a point at rho = 4, z = 0 gives max(-10, -1, -2) = -1:
  // inside, 1 mm from the nearest surface.
  if (outside > delta) {
    return kOutside;
  }
  return outside < -delta ? kInside : kSurface;
}

CLHEP::Hep3Vector ZqTubs::SurfaceNormal(const CLHEP::Hep3Vector& p) const {
  const double rho = p.perp();
  // On the axis no radial direction is defined; x is used to avoid dividing by zero.
  const CLHEP::Hep3Vector radial =
      rho > 0.0 ? CLHEP::Hep3Vector(p.x() / rho, p.y() / rho, 0.0) : CLHEP::Hep3Vector(1, 0, 0);
  const double toZ = std::abs(std::abs(p.z()) - fHalfZ);
  const double toOuter = std::abs(rho - fRMax);
  const double toInner = fRMin > 0.0 ? std::abs(rho - fRMin) : kInfinity;
  // Ties go to the end plane, so a point exactly on a rim gets the z normal.
  if (toZ <= toOuter && toZ <= toInner) {
    return {0.0, 0.0, p.z() < 0.0 ? -1.0 : 1.0};
  }
  return toOuter <= toInner ? radial : -radial;
}

double ZqTubs::DistanceToIn(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v) const {
  const double delta = HalfTolerance();
  const double rho2 = p.perp2();
  double distance = kInfinity;
  // The end plane facing the point, hit inside the annulus.
  if (std::abs(p.z()) >= fHalfZ - delta && p.z() * v.z() < 0.0) {
    // Within the tolerance the point may already be past the plane; the clamp then gives 0 instead
    // of a negative distance.
    const double t = std::max((std::abs(p.z()) - fHalfZ) / std::abs(v.z()), 0.0);
    const double hitRho = (p + t * v).perp();
    if (hitRho <= fRMax + delta && hitRho >= fRMin - delta) {
      distance = t;
    }
  }
  double t1 = 0.0;
  double t2 = 0.0;
  // The outer surface from outside, moving inwards.
  if (rho2 >= (fRMax - delta) * (fRMax - delta) && p.x() * v.x() + p.y() * v.y() < 0.0 &&
      CircleCrossings(p, v, fRMax, t1, t2)) {
    // From outside, the smaller root is the entry into the cylinder; the larger one is the far
    // side.
    const double t = std::max(t1, 0.0);
    if (t < distance && std::abs(p.z() + t * v.z()) <= fHalfZ + delta) {
      distance = t;
    }
  }
  // The inner surface from inside the hole: where the line leaves the hole.
  if (fRMin > 0.0 && rho2 <= (fRMin + delta) * (fRMin + delta) &&
      CircleCrossings(p, v, fRMin, t1, t2) && t2 > -delta) {
    // From within the hole one crossing lies behind and one ahead, so the larger root is where the
    // line enters the material.
    const double t = std::max(t2, 0.0);
    if (t < distance && std::abs(p.z() + t * v.z()) <= fHalfZ + delta) {
      distance = t;
    }
  }
  return distance;
}

double ZqTubs::DistanceToIn(const CLHEP::Hep3Vector& p) const {
  const double rho = p.perp();
  // Each term alone is a lower bound, so their maximum is one too. With rMax = 5 and half-length
  // 10, a point at rho = 8, z = 14 gives max(4, 3) = 4, while the rim is 5 away.
  double safety = std::max(std::abs(p.z()) - fHalfZ, rho - fRMax);
  if (fRMin > 0.0) {
    safety = std::max(safety, fRMin - rho);
  }
  return std::max(safety, 0.0);
}

double ZqTubs::DistanceToOut(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v, bool calcNorm,
                             bool* validNorm, CLHEP::Hep3Vector* n) const {
  enum class Exit { kZ, kOuter, kInner };
  double distance = kInfinity;
  Exit exit = Exit::kZ;
  if (v.z() != 0.0) {
    // The sign of v.z() picks the end plane ahead; a line with no z component keeps kInfinity and
    // must leave through a curved surface.
    distance = ((v.z() > 0.0 ? fHalfZ : -fHalfZ) - p.z()) / v.z();
  }
  double t1 = 0.0;
  double t2 = 0.0;
  if (CircleCrossings(p, v, fRMax, t1, t2) && t2 < distance) {
    // For an inside point the first crossing lies behind, so the exit is the second.
    distance = t2;
    exit = Exit::kOuter;
  }
  // The inner surface is met only when the line heads towards the axis.
  if (fRMin > 0.0 && p.x() * v.x() + p.y() * v.y() < 0.0 && CircleCrossings(p, v, fRMin, t1, t2) &&
      t1 < distance) {
    distance = t1;
    exit = Exit::kInner;
  }
  // A point on the surface can yield a slightly negative distance through rounding.
  distance = std::max(distance, 0.0);
  if (calcNorm) {
    if (validNorm != nullptr) {
      *validNorm = exit != Exit::kInner;
    }
    if (n != nullptr) {
      const CLHEP::Hep3Vector hit = p + distance * v;
      if (exit == Exit::kZ) {
        *n = CLHEP::Hep3Vector(0.0, 0.0, v.z() > 0.0 ? 1.0 : -1.0);
      } else {
        const CLHEP::Hep3Vector radial = CLHEP::Hep3Vector(hit.x(), hit.y(), 0.0).unit();
        *n = exit == Exit::kOuter ? radial : -radial;
      }
    }
  }
  return distance;
}

double ZqTubs::DistanceToOut(const CLHEP::Hep3Vector& p) const {
  const double rho = p.perp();
  double safety = std::min(fHalfZ - std::abs(p.z()), fRMax - rho);
  if (fRMin > 0.0) {
    safety = std::min(safety, rho - fRMin);
  }
  return std::max(safety, 0.0);
}
