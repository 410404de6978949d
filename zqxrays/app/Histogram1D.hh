// A histogram of equal bins whose range is found from the data: the first
// entries (up to the sample size) are kept until the range is fixed to their
// span, widened by a small margin on each side (but not below 0 when no entry
// is negative); later entries are binned at
// once, those outside the range counted as under- or overflow. The memory used
// is bounded by the sample size whatever the number of entries, and the result
// depends only on the entries and their order.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

class ZqHistogram1D {
public:
  explicit ZqHistogram1D(int bins, std::size_t sampleSize = 10000);

  void Fill(double x);
  // Fixes the range from the entries so far (done by the first read too).
  void Freeze();

  int GetNumberOfBins() const { return static_cast<int>(fCounts.size()); }
  double GetLow();
  double GetHigh();
  double GetBinLow(int bin);
  long long GetCount(int bin);
  long long GetUnderflow();
  long long GetOverflow();
  long long GetEntries() const { return fEntries; }

  // One line per bin, "low,high,count", after the header line; edges printed
  // with 9 significant digits.
  void WriteCsv(std::ostream& out, const std::string& header);

private:
  void Bin(double x);

  std::vector<long long> fCounts;
  std::size_t fSampleSize;
  std::vector<double> fSample;
  bool fFrozen = false;
  double fLow = 0.0;
  double fWidth = 1.0;
  long long fUnderflow = 0;
  long long fOverflow = 0;
  long long fEntries = 0;
};
