// A tabulated function of one variable (usually energy): nodes with abscissae
// in increasing order and a value at each node, interpolated linearly between
// nodes. A lookup outside the nodes gives the value of the nearest end and a
// one-time warning per vector; an empty vector gives 0. The last lookup is kept
// until the nodes change, so repeating it (or staying in the same interval)
// costs almost nothing.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

class ZqPhysicsVector {
public:
  virtual ~ZqPhysicsVector() = default;

  // Interpolated value at the given abscissa.
  double Value(double energy) const;
  double ComputeValue(double energy) const { return Value(energy); }

  std::size_t GetVectorLength() const { return fEnergies.size(); }
  bool IsEmpty() const { return fEnergies.empty(); }
  // Abscissa and value of node i.
  double Energy(std::size_t i) const { return fEnergies[i]; }
  double GetLowEdgeEnergy(std::size_t i) const { return fEnergies[i]; }
  double operator[](std::size_t i) const { return fValues[i]; }
  double operator()(std::size_t i) const { return fValues[i]; }
  void PutValue(std::size_t i, double value);
  double GetMinEnergy() const { return fEnergies.empty() ? 0.0 : fEnergies.front(); }
  double GetMaxEnergy() const { return fEnergies.empty() ? 0.0 : fEnergies.back(); }

protected:
  ZqPhysicsVector() = default;
  // Every change of the nodes (a value, an abscissa, a new node) must call this:
  // it drops the cached last lookup and lets derived lookups drop what they
  // derived from the nodes.
  void NodesChanged();
  virtual void ValuesChanged() {}
  // Index i of the interval [E_i, E_i+1] holding an abscissa inside the range;
  // uniform grids compute it directly.
  virtual std::size_t FindInterval(double energy) const;
  // For uniform grids: the interval of an abscissa whose fractional interval
  // index is x, corrected by one where rounding of x lands next door.
  std::size_t IntervalNear(double x, double energy) const;
  // a + (b - a) w for w in [0, 1], exact at both ends and finite for any
  // finite a and b, even where b - a exceeds the double range.
  static double Lerp(double a, double b, double w) {
    const double difference = b - a;
    return std::isfinite(difference) ? a + difference * w : a * (1.0 - w) + b * w;
  }
  // The fraction (x - lo) / (hi - lo) for lo < hi, finite for any finite
  // arguments, even where the differences exceed the double range.
  static double Fraction(double x, double lo, double hi) {
    const double width = hi - lo;
    // Halved, neither difference can leave the double range.
    return std::isfinite(width) ? (x - lo) / width : (0.5 * x - 0.5 * lo) / (0.5 * hi - 0.5 * lo);
  }

  std::vector<double> fEnergies;
  std::vector<double> fValues;

private:
  double Interpolate(std::size_t i, double energy) const;
  void WarnOutOfRange(double energy) const;

  mutable std::size_t fLastInterval = 0;
  mutable double fLastEnergy = 0.0;
  mutable double fLastValue = 0.0;
  mutable bool fHasLast = false;
  mutable bool fWarned = false;
};
