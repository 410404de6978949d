/*
 * Stores points in order of energy and reads them backwards, from value to energy.
 */
#include "binding/PhysicsOrderedFreeVector.hh"

#include "binding/Exception.hh"

#include <algorithm>
#include <sstream>

void ZqPhysicsOrderedFreeVector::InsertValues(double energy, double value) {
  // Equal energies pass; the negated comparison also refuses a NaN after the first point.
  if (!fEnergies.empty() && !(energy >= fEnergies.back())) {
    std::ostringstream text;
    text << "Point (" << energy << ", " << value
         << ") refused: its abscissa is below the last one (" << fEnergies.back()
         << "); abscissae must increase.";
    ZqException("ZqPhysicsOrderedFreeVector::InsertValues", "phys003", JustWarning, text.str());
    return;
  }
  fEnergies.push_back(energy);
  fValues.push_back(value);
}

double ZqPhysicsOrderedFreeVector::GetEnergy(double value) const {
  if (fEnergies.empty()) {
    return 0.0;
  }
  // Values at or below the first node, and NaN, are clamped to the first energy.
  if (!(value > fValues.front())) {
    return fEnergies.front();
  }
  if (value >= fValues.back()) {
    return fEnergies.back();
  }
  // First node whose value reaches `value`; the one before it is below.
  const auto reach = std::lower_bound(fValues.begin(), fValues.end(), value);
  // The two clamps above keep i between 1 and the last index, so i - 1 is valid.
  const std::size_t i = static_cast<std::size_t>(reach - fValues.begin());
  const double v1 = fValues[i - 1];
  const double v2 = fValues[i];
  const double e1 = fEnergies[i - 1];
  const double e2 = fEnergies[i];
  if (!(v2 > v1)) {
    return e2; // values not increasing here: the vector is not monotonic
  }
  // Linear interpolation: nodes (1, 0) and (3, 10) with value 5 give 1 + 2 * 5 / 10 = 2.
  return e1 + (e2 - e1) * (value - v1) / (v2 - v1);
}
