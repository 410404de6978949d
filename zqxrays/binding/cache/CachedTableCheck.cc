#include "zqxrays/binding/cache/CachedTableCheck.hh"

#include "zqxrays/binding/tables/PhysicsVector.hh"

#include <cmath>

bool ZqCachedTableCheck::IsCumulative(const ZqPhysicsVector& vector, std::size_t used) {
  const std::size_t nodes = vector.GetVectorLength();
  if (used == 0 || used > nodes) {
    return false;
  }
  for (std::size_t j = 0; j < nodes; ++j) {
    const double value = vector(j);
    const bool sound =
        j + 1 < used ? std::isfinite(value) && value >= 0.0 && (j == 0 || value <= vector(j - 1))
                     : value == 0.0;
    if (!sound) {
      return false;
    }
  }
  return true;
}

bool ZqCachedTableCheck::HasAbscissae(const ZqPhysicsVector& vector, const ZqPhysicsVector& grid) {
  if (vector.GetVectorLength() != grid.GetVectorLength()) {
    return false;
  }
  for (std::size_t j = 0; j < grid.GetVectorLength(); ++j) {
    if (!(vector.Energy(j) == grid.Energy(j))) {
      return false;
    }
  }
  return true;
}

bool ZqCachedTableCheck::RisesFromZero(const ZqPhysicsVector& vector) {
  const std::size_t nodes = vector.GetVectorLength();
  if (nodes == 0 || vector.Energy(0) != 0.0) {
    return false;
  }
  for (std::size_t j = 1; j < nodes; ++j) {
    if (!std::isfinite(vector.Energy(j)) || vector.Energy(j) < vector.Energy(j - 1)) {
      return false;
    }
  }
  return true;
}
