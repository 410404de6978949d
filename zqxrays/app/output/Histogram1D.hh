// A histogram of integer counts over a fixed axis (equal or log-spaced bins),
// with underflow and overflow. Bins hold [low, high); the last one holds its top
// edge too, so that a value equal to the axis maximum (the end of a table, say)
// is counted in range. Entries that are not finite numbers are not counted.
// Two histograms of the same axis merge bin by bin: a run split into parts and
// merged gives exactly the histogram of the whole run.
#pragma once

#include "zqxrays/app/output/HistogramAxis.hh"

#include <boost/histogram.hpp>

#include <ostream>
#include <string>
#include <tuple>

class ZqHistogram1D {
public:
  // The axis must be valid: bins >= 1, finite min < max, min > 0 when log
  // (std::invalid_argument otherwise).
  explicit ZqHistogram1D(const ZqHistogramAxis& axis);

  void Fill(double x);
  // Counts one entry in a bin the caller found: -1 is the underflow, `bins`
  // the overflow.
  void FillBin(int bin);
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

  ZqHistogramAxis fAxis;
  Histogram fHistogram;
};
