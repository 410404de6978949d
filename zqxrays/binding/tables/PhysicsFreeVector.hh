// A vector of n nodes whose abscissae and values are set by index; the
// abscissae must end up increasing.
#pragma once

#include "zqxrays/binding/tables/PhysicsVector.hh"

class ZqPhysicsFreeVector : public ZqPhysicsVector {
public:
  explicit ZqPhysicsFreeVector(std::size_t n);
  using ZqPhysicsVector::PutValue;
  void PutValue(std::size_t i, double energy, double value);
};
