// The fixed binning of one histogram: `bins` bins from `min` to `max`, of equal
// width or, with `log`, of equal width in the logarithm (then min > 0). Fixed
// edges make histograms filled in any order, or split over threads, processes
// or machines, add up bin by bin to the histogram of one run.
#pragma once

struct ZqHistogramAxis {
  int bins = 50;
  double min = 0.0;
  double max = 1.0;
  bool log = false;

  bool operator==(const ZqHistogramAxis& other) const {
    return bins == other.bins && min == other.min && max == other.max && log == other.log;
  }
  bool operator!=(const ZqHistogramAxis& other) const { return !(*this == other); }
};
