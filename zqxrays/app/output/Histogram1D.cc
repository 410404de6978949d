#include "zqxrays/app/output/Histogram1D.hh"

#include "zqxrays/app/config/ConfigFields.hh"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

std::string Format(double x) {
  return ZqConfigFields::Text(x, 9);
}

} // namespace

ZqHistogram1D::Histogram ZqHistogram1D::Make(const ZqHistogramAxis& axis) {
  const bool valid = axis.bins >= 1 && std::isfinite(axis.min) && std::isfinite(axis.max) &&
                     axis.min < axis.max && (!axis.log || axis.min > 0.0);
  if (!valid) {
    throw std::invalid_argument("ZqHistogram1D: not a valid axis");
  }
  // The cast comes after the check: a bin count of -1 would turn into a huge unsigned number.
  const auto bins = static_cast<unsigned>(axis.bins);
  const Axis binning =
      axis.log ? Axis(Log(bins, axis.min, axis.max)) : Axis(Linear(bins, axis.min, axis.max));
  return Histogram(std::tuple<Axis>(binning));
}

ZqHistogram1D::ZqHistogram1D(const ZqHistogramAxis& axis)
    : fAxis(axis), fHistogram(Make(axis)), fLow(axis.log ? std::log(axis.min) : axis.min),
      fSpan((axis.log ? std::log(axis.max) : axis.max) - fLow), fInverseWidth(axis.bins / fSpan) {}

// Numbers beyond the flows are clamped into them, so -7 counts as underflow; AddCount throws
// instead.
void ZqHistogram1D::FillBin(int bin) {
  ++fHistogram[std::clamp(bin, -1, fAxis.bins)];
}

void ZqHistogram1D::Merge(const ZqHistogram1D& other) {
  if (fAxis != other.fAxis) {
    throw std::invalid_argument("ZqHistogram1D: cannot merge histograms of different axes");
  }
  // Bin by bin, flows included (the axes are equal).
  for (int bin = -1; bin <= fAxis.bins; ++bin) {
    long long sum = 0;
    if (__builtin_add_overflow(static_cast<long long>(fHistogram[bin]),
                               static_cast<long long>(other.fHistogram[bin]), &sum)) {
      throw std::overflow_error("ZqHistogram1D: a count beyond the range of its sum");
    }
    fHistogram[bin] = sum;
  }
}

void ZqHistogram1D::AddCount(int bin, long long count) {
  if (bin < -1 || bin > fAxis.bins) {
    throw std::out_of_range("ZqHistogram1D: no bin " + std::to_string(bin));
  }
  fHistogram[bin] += count;
}

// The outer edges come from fAxis, not from the boost axis, whose logarithmic transform may round
// them.
double ZqHistogram1D::GetBinLow(int bin) const {
  if (bin <= 0) {
    return fAxis.min;
  }
  return bin >= fAxis.bins ? fAxis.max : fHistogram.axis().value(bin);
}

long long ZqHistogram1D::GetCount(int bin) const {
  if (bin < 0 || bin >= fAxis.bins) {
    throw std::out_of_range("ZqHistogram1D: no bin " + std::to_string(bin));
  }
  return fHistogram[bin];
}

long long ZqHistogram1D::GetUnderflow() const {
  return fHistogram[-1];
}

long long ZqHistogram1D::GetOverflow() const {
  return fHistogram[fAxis.bins];
}

long long ZqHistogram1D::GetEntries() const {
  long long entries = 0;
  for (int bin = -1; bin <= fAxis.bins; ++bin) {
    entries += fHistogram[bin];
  }
  return entries;
}

// The flows are not written, so the counts in the file can sum to less than GetEntries().
void ZqHistogram1D::WriteCsv(std::ostream& out, const std::string& header) const {
  out << header << '\n';
  for (int bin = 0; bin < fAxis.bins; ++bin) {
    out << Format(GetBinLow(bin)) << ',' << Format(GetBinLow(bin + 1)) << ',' << fHistogram[bin]
        << '\n';
  }
}

bool ZqHistogram1D::operator==(const ZqHistogram1D& other) const {
  return fAxis == other.fAxis && fHistogram == other.fHistogram;
}
