// A histogram of integer counts over a fixed axis (equal or log-spaced bins),
// with underflow and overflow. Bins hold [low, high); the last one holds its top
// edge too, so that a value equal to the axis maximum (the end of a table, say)
// is counted in range. Entries that are not finite numbers are not counted.
// Two histograms of the same axis merge bin by bin: a run split into parts and
// merged gives exactly the histogram of the whole run.
#pragma once

#include "zqxrays/app/config/HistogramAxis.hh"

#include <boost/histogram.hpp>
#include <boost/histogram/unsafe_access.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

class ZqHistogram1D {
public:
  // The axis must be valid: bins >= 1, finite min < max, min > 0 when log
  // (std::invalid_argument otherwise).
  explicit ZqHistogram1D(const ZqHistogramAxis& axis);

  // The bin of x: -1 for the underflow, `bins` for the overflow, kNotCounted
  // for a value that is not finite. Inline, as the summary bins millions. The
  // bin is that of the axis's general rule, ((f(x) - f(min)) / (f(max) -
  // f(min))) bins truncated (f the identity or the logarithm), found with a
  // stored inverse width: only an x within rounding of an edge takes the
  // division.
  static constexpr int kNotCounted = -2;
  int Bin(double x) const {
    if (x >= fAxis.min && x <= fAxis.max) {
      const double offset = (fAxis.log ? std::log(x) : x) - fLow;
      const double z = offset * fInverseWidth;
      const int bin = static_cast<int>(z);
      const double fraction = z - bin;
      const double margin = 8.0 * DBL_EPSILON * (z + 1.0);
      return std::min(fraction > margin && fraction < 1.0 - margin ? bin : GeneralBin(offset),
                      fAxis.bins - 1);
    }
    if (x < fAxis.min && x > -DBL_MAX) {
      return -1;
    }
    return x > fAxis.max && x < DBL_MAX ? fAxis.bins : kNotCounted;
  }
  void Fill(double x) {
    const int bin = Bin(x);
    if (bin != kNotCounted) {
      ++Counts()[1 + bin];
    }
  }
  // Counts one entry in a bin the caller found: -1 is the underflow, `bins`
  // the overflow.
  void FillBin(int bin);
  // Counts `count` entries in a bin of Bin (-1 to bins), unchecked.
  void FillBin(int bin, long long count) { Counts()[1 + bin] += count; }
  // Adds the counts of a histogram of the same axis (std::invalid_argument
  // for another axis, std::overflow_error for a count beyond 2^63 - 1).
  void Merge(const ZqHistogram1D& other);
  // Adds `count` entries to a bin, -1 being the underflow and `bins` the
  // overflow (std::out_of_range beyond them), as a histogram is rebuilt from
  // its counts.
  void AddCount(int bin, long long count);

  const ZqHistogramAxis& GetAxis() const { return fAxis; }
  int GetNumberOfBins() const { return fAxis.bins; }
  // The lower edge of a bin; GetBinLow(bins) is the axis maximum.
  double GetBinLow(int bin) const;
  long long GetCount(int bin) const;
  long long GetUnderflow() const;
  long long GetOverflow() const;
  // Counted entries, under- and overflow included.
  long long GetEntries() const;

  // One line per bin, "low,high,count", after the header line; edges printed
  // with 9 significant digits.
  void WriteCsv(std::ostream& out, const std::string& header) const;

  bool operator==(const ZqHistogram1D& other) const;
  bool operator!=(const ZqHistogram1D& other) const { return !(*this == other); }

private:
  using Linear = boost::histogram::axis::regular<double>;
  using Log = boost::histogram::axis::regular<double, boost::histogram::axis::transform::log>;
  using Axis = boost::histogram::axis::variant<Linear, Log>;
  using Histogram =
      boost::histogram::histogram<std::tuple<Axis>, boost::histogram::dense_storage<long long>>;

  static Histogram Make(const ZqHistogramAxis& axis);
  // The bin of f(x) - f(min) by the general rule.
  int GeneralBin(double offset) const { return static_cast<int>(offset / fSpan * fAxis.bins); }
  // Underflow, the bins, overflow.
  long long* Counts() { return &boost::histogram::unsafe_access::storage(fHistogram)[0]; }

  ZqHistogramAxis fAxis;
  Histogram fHistogram;
  double fLow;          // f(min)
  double fSpan;         // f(max) - f(min)
  double fInverseWidth; // bins / fSpan
};
