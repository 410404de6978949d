// The geometry's surface tolerance: points within half of it from a surface
// count as on the surface.
#pragma once

class ZqGeometryTolerance {
public:
  static ZqGeometryTolerance* GetInstance();

  double GetSurfaceTolerance() const { return fSurfaceTolerance; }

private:
  ZqGeometryTolerance() = default;
  double fSurfaceTolerance = 1.0e-9; // mm
};
