// A vector filled point by point with increasing abscissae; the type of
// material property vectors. For monotonic values GetEnergy inverts it.
//
// Threads: as every physics vector, read-only once filled; the index of the
// inverse lookup is built by the first GetEnergy after a change (one thread
// builds it under a lock, the others wait for it), so GetEnergy too may be
// called from several threads at once.
#pragma once

#include "zqxrays/binding/tables/PhysicsVector.hh"

class ZqPhysicsOrderedFreeVector : public ZqPhysicsVector {
public:
  ZqPhysicsOrderedFreeVector() = default;
  // A copy has the points and builds its own index.
  ZqPhysicsOrderedFreeVector(const ZqPhysicsOrderedFreeVector& other) : ZqPhysicsVector(other) {}
  ZqPhysicsOrderedFreeVector& operator=(const ZqPhysicsOrderedFreeVector& other) {
    ZqPhysicsVector::operator=(other);
    return *this;
  }
  // Appends a point; an abscissa below the last one is refused with a warning.
  void InsertValues(double energy, double value);

  double GetFirstEnergy() const { return fEnergies.front(); }
  double GetLastEnergy() const { return fEnergies.back(); }
  double GetFirstValue() const { return fValues.front(); }
  double GetLastValue() const { return fValues.back(); }

  // The abscissa at which non-decreasing values reach `value`, interpolated
  // linearly; the end abscissae outside the value range; 0 when empty.
  double GetEnergy(double value) const { return EnergyCursor(*this).Energy(value); }

  // The inverse lookup of GetEnergy (which is made of it), inline, for the
  // loops that invert one vector many times (the cumulative spectrum of every
  // scintillation photon): the index is made ready once, by the constructor,
  // and each lookup reads it without a call. The vector must outlive the
  // cursor and keep its points.
  class EnergyCursor {
  public:
    explicit EnergyCursor(const ZqPhysicsOrderedFreeVector& vector)
        : fEnergies(vector.fEnergies.data()), fValues(vector.fValues.data()),
          fNodes(vector.fValues.size()) {
      if (fNodes == 0) {
        return;
      }
      vector.EnsureValueIndex();
      fIndex = vector.fValueIndex.data();
      fLastBucket = vector.fValueIndex.size() - 1;
      fIndexScale = vector.fIndexScale;
      fMonotonic = vector.fMonotonic;
    }

    // Inlined into the photon loops: a call would cost as much as the lookup.
    [[gnu::always_inline]] double Energy(double value) const {
      if (fNodes == 0) {
        return 0.0;
      }
      if (!(value > fValues[0])) {
        return fEnergies[0];
      }
      if (value >= fValues[fNodes - 1]) {
        return fEnergies[fNodes - 1];
      }
      const std::size_t i = fMonotonic ? IndexedNode(value) : SearchedNode(value);
      const double v1 = fValues[i - 1];
      const double v2 = fValues[i];
      if (!(v2 > v1)) {
        return fEnergies[i]; // values not increasing here: the vector is not monotonic
      }
      return Lerp(fEnergies[i - 1], fEnergies[i], Fraction(value, v1, v2));
    }

  private:
    // First node whose value reaches `value`, for a value strictly between
    // the end values (so that the bucket is in (0, buckets)) of a monotonic
    // vector: the bucket's node, then a step or two.
    std::size_t IndexedNode(double value) const {
      const double position = fIndexScale > 0.0 ? (value - fValues[0]) * fIndexScale
                                                : Fraction(value, fValues[0], fValues[fNodes - 1]) *
                                                      static_cast<double>(fLastBucket);
      const auto bucket = static_cast<std::size_t>(position);
      std::size_t i = fIndex[bucket < fLastBucket ? bucket : fLastBucket];
      while (fValues[i] < value) {
        ++i;
      }
      while (i > 1 && fValues[i - 1] >= value) {
        --i;
      }
      return i;
    }
    // The same node of a vector whose values are not sorted, by bisection.
    std::size_t SearchedNode(double value) const;

    const double* fEnergies;
    const double* fValues;
    std::size_t fNodes;
    const std::size_t* fIndex = nullptr;
    std::size_t fLastBucket = 0;
    double fIndexScale = 0.0;
    bool fMonotonic = false;
  };

protected:
  void ValuesChanged() override { fIndexReady.store(false, std::memory_order_relaxed); }

private:
  // Index of the inverse lookup, built on first use: equal value buckets
  // between the first and last value, each giving the first node whose value
  // reaches the bucket's lower edge, so that a lookup scans a node or two
  // instead of searching (the optical processes invert their cumulative
  // spectra for every photon).
  void BuildValueIndex() const;
  // Builds the index unless another thread did; the lock is taken only when
  // the index is not ready.
  void EnsureValueIndex() const {
    if (!fIndexReady.load(std::memory_order_acquire)) {
      BuildValueIndexOnce();
    }
  }
  void BuildValueIndexOnce() const;
  mutable std::vector<std::size_t> fValueIndex;
  mutable double fIndexScale = 0.0; // buckets per unit value; 0 where the span exceeds the doubles
  mutable bool fMonotonic = false;
  // Set (with release order) once the three fields above describe the values.
  mutable std::atomic<bool> fIndexReady{false};
};
