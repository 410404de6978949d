// A magnetic field of the same vector everywhere.
#pragma once

#include "zqxrays/binding/geometry/MagneticField.hh"

#include <CLHEP/Vector/ThreeVector.h>

class ZqUniformMagField : public ZqMagneticField {
public:
  // The field vector in internal units (1 tesla = 0.001).
  explicit ZqUniformMagField(const CLHEP::Hep3Vector& field) : fField(field) {}

  void GetFieldValue(const double point[4], double* field) const override;
  const CLHEP::Hep3Vector& GetConstantFieldValue() const { return fField; }

private:
  CLHEP::Hep3Vector fField;
};
