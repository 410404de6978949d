// A tabulated function of one variable (usually energy): nodes with abscissae
// in increasing order and a value at each node, interpolated linearly between
// nodes. A lookup outside the nodes gives the value of the nearest end and a
// one-time warning per vector; an empty vector gives 0.
//
// Threads: a vector is filled during set-up and read afterwards. Lookups keep
// no state in the vector (the out-of-range warning is an atomic flag), so any
// number of threads may look up one vector at once once it is filled; changing
// its nodes while another thread reads them is a data race.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

class ZqPhysicsVector {
public:
  virtual ~ZqPhysicsVector() = default;
  // A copy has the nodes and values; it warns once on its own.
  ZqPhysicsVector(const ZqPhysicsVector& other);
  ZqPhysicsVector& operator=(const ZqPhysicsVector& other);

  // Interpolated value at the given abscissa.
  double Value(double energy) const;
  double ComputeValue(double energy) const { return Value(energy); }

  std::size_t GetVectorLength() const { return fEnergies.size(); }
  bool IsEmpty() const { return fEnergies.empty(); }
  // Abscissa and value of node i.
  double Energy(std::size_t i) const { return fEnergies[i]; }
  double operator[](std::size_t i) const { return fValues[i]; }
  double operator()(std::size_t i) const { return fValues[i]; }
  void PutValue(std::size_t i, double value);
  double GetMinEnergy() const { return fEnergies.empty() ? 0.0 : fEnergies.front(); }
  double GetMaxEnergy() const { return fEnergies.empty() ? 0.0 : fEnergies.back(); }

  // Lookups of one vector that keep their place: the same values as Value,
  // bit for bit, found without a search where the abscissae are roughly
  // even (a guess from the abscissa's share of the range, corrected by a step
  // or two). Inline, for the loops that look up one vector many times (the
  // refractive index of every Cerenkov photon). The vector must outlive the
  // cursor and keep its nodes.
  class Cursor {
  public:
    explicit Cursor(const ZqPhysicsVector& vector)
        : fVector(vector), fNodes(vector.fEnergies.size()),
          fScale(fNodes > 1 ? static_cast<double>(fNodes - 1) /
                                  (vector.fEnergies.back() - vector.fEnergies.front())
                            : 0.0) {}
    // Inlined into the photon loops: a call would cost as much as the lookup.
    [[gnu::always_inline]] double Value(double energy) const {
      const std::vector<double>& e = fVector.fEnergies;
      // Outside the nodes (or not a number), one node, or a range beyond the
      // doubles: the vector's own lookup, with its warning.
      if (fNodes < 2 || !(energy >= e.front() && energy <= e.back()) || !std::isfinite(fScale)) {
        return fVector.Value(energy);
      }
      // The last interval [E_i, E_i+1] with E_i <= energy, as Value finds it.
      const double guess = (energy - e.front()) * fScale;
      std::size_t i =
          guess < static_cast<double>(fNodes - 2) ? static_cast<std::size_t>(guess) : fNodes - 2;
      while (i + 2 < fNodes && e[i + 1] <= energy) {
        ++i;
      }
      while (i > 0 && e[i] > energy) {
        --i;
      }
      const double e1 = e[i];
      const double e2 = e[i + 1];
      const std::vector<double>& v = fVector.fValues;
      if (e2 <= e1) {
        return v[i + 1];
      }
      return Lerp(v[i], v[i + 1], Fraction(energy, e1, e2));
    }

  private:
    const ZqPhysicsVector& fVector;
    std::size_t fNodes;
    double fScale; // intervals per unit abscissa
  };

protected:
  ZqPhysicsVector() = default;
  // Every change of the nodes (a value, an abscissa, a new node) must call this:
  // it lets derived lookups drop what they derived from the nodes.
  void NodesChanged() { ValuesChanged(); }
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

  mutable std::atomic<bool> fWarned{false};
};
