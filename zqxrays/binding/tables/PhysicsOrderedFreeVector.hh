// A vector filled point by point with increasing abscissae; the type of
// material property vectors. For monotonic values GetEnergy inverts it.
#pragma once

#include "zqxrays/binding/tables/PhysicsVector.hh"

class ZqPhysicsOrderedFreeVector : public ZqPhysicsVector {
public:
  ZqPhysicsOrderedFreeVector() = default;
  // Appends a point; an abscissa below the last one is refused with a warning.
  void InsertValues(double energy, double value);

  double GetFirstEnergy() const { return fEnergies.front(); }
  double GetLastEnergy() const { return fEnergies.back(); }
  double GetFirstValue() const { return fValues.front(); }
  double GetLastValue() const { return fValues.back(); }
  // Largest and smallest abscissa and value at the ends, as the host names them.
  double GetMinLowEdgeEnergy() const { return GetFirstEnergy(); }
  double GetMaxLowEdgeEnergy() const { return GetLastEnergy(); }
  double GetMinValue() const { return GetFirstValue(); }
  double GetMaxValue() const { return GetLastValue(); }

  // The abscissa at which non-decreasing values reach `value`, interpolated
  // linearly; the end abscissae outside the value range; 0 when empty.
  double GetEnergy(double value) const;

protected:
  void ValuesChanged() override { fValueIndex.clear(); }

private:
  // Index of the inverse lookup, built on first use: equal value buckets
  // between the first and last value, each giving the first node whose value
  // reaches the bucket's lower edge, so that a lookup scans a node or two
  // instead of searching (the optical processes invert their cumulative
  // spectra for every photon).
  void BuildValueIndex() const;
  mutable std::vector<std::size_t> fValueIndex;
  mutable double fIndexScale = 0.0; // buckets per unit value; 0 where the span exceeds the doubles
  mutable bool fMonotonic = false;
};
