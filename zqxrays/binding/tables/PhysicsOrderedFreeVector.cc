/*
 * Appends points in order of abscissa and builds the index that inverts the values. InsertValues
 * ends in NodesChanged, which marks the index as outdated; the next EnergyCursor on a vector with
 * points rebuilds it through BuildValueIndexOnce.
 */
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include "zqxrays/binding/support/Exception.hh"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace {
// Index builds are rare (once per vector); one lock serves all vectors.
std::mutex& IndexMutex() {
  static std::mutex mutex;
  return mutex;
}
} // namespace

void ZqPhysicsOrderedFreeVector::InsertValues(double energy, double value) {
  // An equal abscissa is accepted and makes a step; the negated test also refuses NaN after the
  // first point.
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

void ZqPhysicsOrderedFreeVector::BuildValueIndexOnce() const {
  const std::lock_guard<std::mutex> lock(IndexMutex());
  // Tested again under the lock, since another thread may have built the index while this one
  // waited. The release store pairs with the acquire load in EnsureValueIndex, so a thread that
  // sees the flag also sees the index.
  if (!fIndexReady.load(std::memory_order_relaxed)) {
    BuildValueIndex();
    fIndexReady.store(true, std::memory_order_release);
  }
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
    // Edges rise with b, so node never moves back. For values 0, 1, 4 there are 6 buckets; bucket
    // 4 starts at 2.67, node stops at 2, and 1 is stored.
    while (node + 1 < n && fValues[node] < low) {
      ++node;
    }
    // Rounding of `low` may overshoot the true first node by one.
    fValueIndex[b] = node > 0 ? node - 1 : 0;
  }
}

std::size_t ZqPhysicsOrderedFreeVector::EnergyCursor::SearchedNode(double value) const {
  return static_cast<std::size_t>(std::lower_bound(fValues, fValues + fNodes, value) - fValues);
}
