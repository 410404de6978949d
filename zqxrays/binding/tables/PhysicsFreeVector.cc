/*
 * Sets whole nodes by index; the abscissa is stored first, so that the base PutValue announces a
 * complete node.
 */
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"

ZqPhysicsFreeVector::ZqPhysicsFreeVector(std::size_t n) {
  fEnergies.assign(n, 0.0);
  fValues.assign(n, 0.0);
}

void ZqPhysicsFreeVector::PutValue(std::size_t i, double energy, double value) {
  fEnergies[i] = energy;
  ZqPhysicsVector::PutValue(i, value);
}
