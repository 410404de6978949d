// A rectangular box centred on its origin, with half-lengths along x, y and z
// (mm). Points within half the surface tolerance of a face are on the surface.
#pragma once

#include "zqxrays/binding/geometry/VSolid.hh"

class ZqBox : public ZqVSolid {
public:
  ZqBox(const ZqString& name, double halfX, double halfY, double halfZ);

  double GetZHalfLength() const { return fHalf[2]; }

  ZqEInside Inside(const CLHEP::Hep3Vector& p) const override;
  CLHEP::Hep3Vector SurfaceNormal(const CLHEP::Hep3Vector& p) const override;
  double DistanceToIn(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v) const override;
  double DistanceToIn(const CLHEP::Hep3Vector& p) const override;
  double DistanceToOut(const CLHEP::Hep3Vector& p, const CLHEP::Hep3Vector& v,
                       bool calcNorm = false, bool* validNorm = nullptr,
                       CLHEP::Hep3Vector* n = nullptr) const override;
  double DistanceToOut(const CLHEP::Hep3Vector& p) const override;
  double GetZHalfExtent() const override { return fHalf[2]; }

private:
  double fHalf[3];
};
