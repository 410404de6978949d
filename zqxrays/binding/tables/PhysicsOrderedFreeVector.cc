#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include "zqxrays/binding/support/Exception.hh"

#include <algorithm>
#include <sstream>

void ZqPhysicsOrderedFreeVector::InsertValues(double energy, double value) {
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
  NodesChanged();
}

void ZqPhysicsOrderedFreeVector::BuildValueIndex() const {
  const std::size_t n = fValues.size();
  fMonotonic = std::is_sorted(fValues.begin(), fValues.end());
  const std::size_t buckets = 2 * n;
  const double span = fValues.back() - fValues.front();
  fIndexScale = std::isfinite(span) ? static_cast<double>(buckets) / span : 0.0;
  fValueIndex.resize(buckets + 1);
  std::size_t node = 0;
  for (std::size_t b = 0; b <= buckets; ++b) {
    const double low = Lerp(fValues.front(), fValues.back(),
                            static_cast<double>(b) / static_cast<double>(buckets));
    while (node + 1 < n && fValues[node] < low) {
      ++node;
    }
    // Rounding of `low` may overshoot the true first node by one.
    fValueIndex[b] = node > 0 ? node - 1 : 0;
  }
}

double ZqPhysicsOrderedFreeVector::GetEnergy(double value) const {
  if (fEnergies.empty()) {
    return 0.0;
  }
  if (!(value > fValues.front())) {
    return fEnergies.front();
  }
  if (value >= fValues.back()) {
    return fEnergies.back();
  }
  if (fValueIndex.empty()) {
    BuildValueIndex();
  }
  // First node whose value reaches `value`; the one before it is below.
  std::size_t i;
  if (fMonotonic) {
    // value lies strictly between the ends, so the position is in (0, buckets).
    const double position = fIndexScale > 0.0 ? (value - fValues.front()) * fIndexScale
                                              : Fraction(value, fValues.front(), fValues.back()) *
                                                    static_cast<double>(fValueIndex.size() - 1);
    const auto bucket = static_cast<std::size_t>(position);
    i = fValueIndex[std::min(bucket, fValueIndex.size() - 1)];
    while (fValues[i] < value) {
      ++i;
    }
    while (i > 1 && fValues[i - 1] >= value) {
      --i;
    }
  } else {
    i = static_cast<std::size_t>(std::lower_bound(fValues.begin(), fValues.end(), value) -
                                 fValues.begin());
  }
  const double v1 = fValues[i - 1];
  const double v2 = fValues[i];
  const double e1 = fEnergies[i - 1];
  const double e2 = fEnergies[i];
  if (!(v2 > v1)) {
    return e2; // values not increasing here: the vector is not monotonic
  }
  return Lerp(e1, e2, Fraction(value, v1, v2));
}
