#include "zqxrays/binding/geometry/Box.hh"

#include "zqxrays/binding/geometry/GeometryTolerance.hh"

#include <algorithm>
#include <cmath>

namespace {
double HalfTolerance() {
  return 0.5 * ZqGeometryTolerance::GetInstance()->GetSurfaceTolerance();
}
} // namespace

ZqBox::ZqBox(const ZqString& name, double halfX, double halfY, double halfZ)
    : ZqVSolid(name), fHalf{halfX, halfY, halfZ} {}

ZqEInside ZqBox::Inside(const CLHEP::Hep3Vector& p) const {
  const double delta = HalfTolerance();
  double outside = -kInfinity; // largest signed distance beyond a face
  for (int i = 0; i < 3; ++i) {
    outside = std::max(outside, std::abs(p[i]) - fHalf[i]);
  }
  if (outside > delta) {
    return kOutside;
  }
  return outside < -delta ? kInside : kSurface;
}

CLHEP::Hep3Vector ZqBox::SurfaceNormal(const CLHEP::Hep3Vector& p) const {
  // The face nearest to the point; its outward normal.
  int best = 0;
  double bestDistance = kInfinity;
  for (int i = 0; i < 3; ++i) {
    const double distance = std::abs(std::abs(p[i]) - fHalf[i]);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  CLHEP::Hep3Vector normal;
  normal[best] = p[best] < 0.0 ? -1.0 : 1.0;
  return normal;
}

double ZqBox::DistanceToIn(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v) const {
  // Slab method: the ray is inside the box where it is inside all three slabs.
  const double delta = HalfTolerance();
  double tIn = 0.0;
  double tOut = kInfinity;
  for (int i = 0; i < 3; ++i) {
    if (v[i] == 0.0) {
      if (std::abs(p[i]) >= fHalf[i] - delta) {
        return kInfinity; // parallel to the slab, outside it or grazing its face
      }
      continue;
    }
    const double t1 = (-fHalf[i] - p[i]) / v[i];
    const double t2 = (fHalf[i] - p[i]) / v[i];
    tIn = std::max(tIn, std::min(t1, t2));
    tOut = std::min(tOut, std::max(t1, t2));
  }
  if (tOut <= tIn + delta) {
    return kInfinity; // misses, grazes an edge, or moves away from a face it is on
  }
  return tIn;
}

double ZqBox::DistanceToIn(const CLHEP::Hep3Vector& p) const {
  double safety = 0.0;
  for (int i = 0; i < 3; ++i) {
    safety = std::max(safety, std::abs(p[i]) - fHalf[i]);
  }
  return safety;
}

double ZqBox::DistanceToOut(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v, bool calcNorm,
                            bool* validNorm, CLHEP::Hep3Vector* n) const {
  double distance = kInfinity;
  int face = 0;
  for (int i = 0; i < 3; ++i) {
    if (v[i] == 0.0) {
      continue;
    }
    const double t = ((v[i] > 0.0 ? fHalf[i] : -fHalf[i]) - p[i]) / v[i];
    if (t < distance) {
      distance = t;
      face = i;
    }
  }
  if (calcNorm) {
    if (validNorm != nullptr) {
      *validNorm = true; // convex: the box lies behind every face
    }
    if (n != nullptr) {
      *n = CLHEP::Hep3Vector();
      (*n)[face] = v[face] > 0.0 ? 1.0 : -1.0;
    }
  }
  return std::max(distance, 0.0);
}

double ZqBox::DistanceToOut(const CLHEP::Hep3Vector& p) const {
  double safety = kInfinity;
  for (int i = 0; i < 3; ++i) {
    safety = std::min(safety, fHalf[i] - std::abs(p[i]));
  }
  return std::max(safety, 0.0);
}
