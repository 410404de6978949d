#include "zqxrays/app/Histogram1D.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Share of the sample's span added below and above it, so that later entries
// slightly outside the sample still land in a bin.
constexpr double kMargin = 0.02;

std::string Format(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

} // namespace

ZqHistogram1D::ZqHistogram1D(int bins, std::size_t sampleSize)
    : fCounts(static_cast<std::size_t>(std::max(bins, 1)), 0), fSampleSize(sampleSize) {}

void ZqHistogram1D::Fill(double x) {
  if (!std::isfinite(x)) {
    return;
  }
  ++fEntries;
  if (fFrozen) {
    Bin(x);
    return;
  }
  fSample.push_back(x);
  if (fSample.size() >= fSampleSize) {
    Freeze();
  }
}

void ZqHistogram1D::Freeze() {
  if (fFrozen) {
    return;
  }
  fFrozen = true;
  if (!fSample.empty()) {
    const auto [minIt, maxIt] = std::minmax_element(fSample.begin(), fSample.end());
    double span = *maxIt - *minIt;
    // A sample of one value gets a narrow range around it.
    if (span <= 0.0) {
      span = std::max(std::abs(*minIt) * 1.0e-3, 1.0e-12);
    }
    const double high = *maxIt + kMargin * span;
    // Quantities that cannot be negative (energies, angles, times) keep their
    // lowest bin edge at 0 or above.
    fLow = *minIt >= 0.0 ? std::max(*minIt - kMargin * span, 0.0) : *minIt - kMargin * span;
    fWidth = (high - fLow) / static_cast<double>(fCounts.size());
  }
  for (const double x : fSample) {
    Bin(x);
  }
  fSample.clear();
  fSample.shrink_to_fit();
}

void ZqHistogram1D::Bin(double x) {
  const double position = (x - fLow) / fWidth;
  if (position < 0.0) {
    ++fUnderflow;
  } else if (position >= static_cast<double>(fCounts.size())) {
    ++fOverflow;
  } else {
    ++fCounts[static_cast<std::size_t>(position)];
  }
}

double ZqHistogram1D::GetLow() {
  Freeze();
  return fLow;
}

double ZqHistogram1D::GetHigh() {
  Freeze();
  return fLow + fWidth * static_cast<double>(fCounts.size());
}

double ZqHistogram1D::GetBinLow(int bin) {
  Freeze();
  return fLow + fWidth * bin;
}

long long ZqHistogram1D::GetCount(int bin) {
  Freeze();
  return fCounts.at(static_cast<std::size_t>(bin));
}

long long ZqHistogram1D::GetUnderflow() {
  Freeze();
  return fUnderflow;
}

long long ZqHistogram1D::GetOverflow() {
  Freeze();
  return fOverflow;
}

void ZqHistogram1D::WriteCsv(std::ostream& out, const std::string& header) {
  Freeze();
  out << header << '\n';
  for (int bin = 0; bin < GetNumberOfBins(); ++bin) {
    out << Format(GetBinLow(bin)) << ',' << Format(GetBinLow(bin + 1)) << ','
        << fCounts[static_cast<std::size_t>(bin)] << '\n';
  }
}
