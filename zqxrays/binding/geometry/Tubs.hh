// A cylindrical tube along z, centred on its origin: inner and outer radius
// (rMin may be 0 for a full cylinder) and half-length in z (mm), full azimuth.
// Points within half the surface tolerance of a surface are on the surface.
#pragma once

#include "zqxrays/binding/geometry/VSolid.hh"

class ZqTubs : public ZqVSolid {
public:
  ZqTubs(const ZqString& name, double rMin, double rMax, double halfZ);

  double GetZHalfLength() const { return fHalfZ; }

  ZqEInside Inside(const CLHEP::Hep3Vector& p) const override;
  CLHEP::Hep3Vector SurfaceNormal(const CLHEP::Hep3Vector& p) const override;
  double DistanceToIn(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v) const override;
  double DistanceToIn(const CLHEP::Hep3Vector& p) const override;
  // validNorm is false when the exit is through the inner surface (the tube
  // then lies on both sides of the exit plane).
  double DistanceToOut(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v,
                       bool calcNorm = false, bool* validNorm = nullptr,
                       CLHEP::Hep3Vector* n = nullptr) const override;
  double DistanceToOut(const CLHEP::Hep3Vector& p) const override;
  double GetZHalfExtent() const override { return fHalfZ; }

private:
  double fRMin;
  double fRMax;
  double fHalfZ;
};
