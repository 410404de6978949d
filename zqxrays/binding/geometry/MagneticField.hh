// A magnetic field a user can implement: the field at a point of space-time.
#pragma once

class ZqMagneticField {
public:
  virtual ~ZqMagneticField() = default;
  // point: x, y, z (mm) and t (ns); field receives Bx, By, Bz in internal units
  // (1 tesla = 0.001), entries 3 to 5 (electric field) are set to 0.
  virtual void GetFieldValue(const double point[4], double* field) const = 0;
};
