// A shape in its own local frame. Distances in mm; directions are unit vectors.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/ThreeVector.h>

enum ZqEInside { kOutside = 0, kSurface = 1, kInside = 2 };

class ZqVSolid {
public:
  explicit ZqVSolid(const ZqString& name) : fName(name) {}
  virtual ~ZqVSolid() = default;
  ZqVSolid(const ZqVSolid&) = delete;
  ZqVSolid& operator=(const ZqVSolid&) = delete;

  const ZqString& GetName() const { return fName; }

  virtual ZqEInside Inside(const CLHEP::Hep3Vector& p) const = 0;
  // Outward unit normal at (or nearest to) a surface point.
  virtual CLHEP::Hep3Vector SurfaceNormal(const CLHEP::Hep3Vector& p) const = 0;
  // From an outside point along v to the surface; kInfinity when it misses.
  virtual double DistanceToIn(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v) const = 0;
  // Isotropic safety from an outside point (a lower bound of the distance).
  virtual double DistanceToIn(const CLHEP::Hep3Vector& p) const = 0;
  // From an inside point along v to the surface. With calcNorm, *validNorm tells
  // whether *n holds the exit normal.
  virtual double DistanceToOut(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v,
                               bool calcNorm = false, bool* validNorm = nullptr,
                               CLHEP::Hep3Vector* n = nullptr) const = 0;
  // Isotropic safety from an inside point.
  virtual double DistanceToOut(const CLHEP::Hep3Vector& p) const = 0;
  // The half-thickness h of the slab |z| <= h that holds the solid, for which
  // DistanceToIn(p) >= |p.z| - h (the navigator finds daughters along z by it).
  virtual double GetZHalfExtent() const = 0;

  // Distance standing for "no intersection".
  static constexpr double kInfinity = 9.0e99; // mm

private:
  ZqString fName;
};
