/*
 * Looks up a tabulated function. Value itself settles abscissae outside the nodes and vectors of
 * no or one node; otherwise it interpolates linearly in the interval that holds the abscissa.
 * FindInterval searches by bisection, and evenly spaced subclasses replace it with a computed
 * index passed through IntervalNear.
 */
#include "zqxrays/binding/tables/PhysicsVector.hh"

#include "zqxrays/binding/support/Exception.hh"

#include <algorithm>
#include <sstream>

double ZqPhysicsVector::Value(double energy) const {
  if (fHasLast && energy == fLastEnergy) {
    return fLastValue;
  }
  const std::size_t n = fEnergies.size();
  if (n == 0) {
    WarnOutOfRange(energy);
    return 0.0;
  }
  double value;
  if (!(energy >= fEnergies.front() && energy <= fEnergies.back())) {
    // Below, above, or not a number: the nearest end.
    WarnOutOfRange(energy);
    // NaN compares false here and so gets the first value.
    value = energy > fEnergies.back() ? fValues.back() : fValues.front();
  } else if (n == 1) {
    value = fValues.front();
  } else {
    std::size_t i = fLastInterval;
    if (!(i + 1 < n && energy >= fEnergies[i] && energy <= fEnergies[i + 1])) {
      i = FindInterval(energy);
      fLastInterval = i;
    }
    value = Interpolate(i, energy);
  }
  fHasLast = true;
  fLastEnergy = energy;
  fLastValue = value;
  return value;
}

void ZqPhysicsVector::PutValue(std::size_t i, double value) {
  fValues[i] = value;
  NodesChanged();
}

void ZqPhysicsVector::NodesChanged() {
  fHasLast = false;
  ValuesChanged();
}

std::size_t ZqPhysicsVector::FindInterval(double energy) const {
  // First node above the energy, minus one; the last interval for the top end.
  const auto above = std::upper_bound(fEnergies.begin(), fEnergies.end(), energy);
  // For nodes 1, 2, 4: energy 2 gives i = 2, hence interval 1; energy 4 gives i = 3, and the cap
  // brings 2 down to 1.
  const std::size_t i = static_cast<std::size_t>(above - fEnergies.begin());
  return std::min(i == 0 ? 0 : i - 1, fEnergies.size() - 2);
}

// Needs at least two nodes, or size() - 2 would wrap around; Value handles shorter vectors before
// it asks for an interval. An x that is negative or NaN starts at interval 0, because converting
// it to an unsigned index would be undefined.
std::size_t ZqPhysicsVector::IntervalNear(double x, double energy) const {
  std::size_t i = x > 0.0 ? static_cast<std::size_t>(x) : 0;
  i = std::min(i, fEnergies.size() - 2);
  if (energy < fEnergies[i] && i > 0) {
    --i;
  } else if (energy > fEnergies[i + 1] && i + 2 < fEnergies.size()) {
    ++i;
  }
  return i;
}

double ZqPhysicsVector::Interpolate(std::size_t i, double energy) const {
  const double e1 = fEnergies[i];
  const double e2 = fEnergies[i + 1];
  // Two nodes with one abscissa form a step: the upper value is taken and a division by zero
  // avoided.
  if (e2 <= e1) {
    return fValues[i + 1];
  }
  return Lerp(fValues[i], fValues[i + 1], Fraction(energy, e1, e2));
}

void ZqPhysicsVector::WarnOutOfRange(double energy) const {
  if (fWarned) {
    return;
  }
  fWarned = true;
  std::ostringstream text;
  if (fEnergies.empty()) {
    text << "Lookup at " << energy << " in a vector without points; 0 is used.";
  } else {
    text << "Lookup at " << energy << " outside the vector's range [" << fEnergies.front() << ", "
         << fEnergies.back()
         << "]; the value at the nearest end is used (reported once per vector).";
  }
  ZqException("ZqPhysicsVector::Value", "phys001", JustWarning, text.str());
}
