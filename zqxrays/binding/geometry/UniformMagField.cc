/*
 * Writes six components whatever the point, so the caller's array needs six.
 */
#include "zqxrays/binding/geometry/UniformMagField.hh"

void ZqUniformMagField::GetFieldValue(const double[4], double* field) const {
  field[0] = fField.x();
  field[1] = fField.y();
  field[2] = fField.z();
  field[3] = field[4] = field[5] = 0.0;
}
