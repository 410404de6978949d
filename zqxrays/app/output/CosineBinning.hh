// Fills a histogram of angles (rad) from their cosines: the bin of
// acos(cosine), found by comparing the cosine with the cosines of the bin
// edges, without an arccosine. The bins are those of Fill(acos(cosine)) but
// where rounding puts an angle on an edge; an axis beyond [0, pi], where the
// cosine does not order the angles, is filled through the arccosine.
// Cosines beyond [-1, 1] count as -1 and 1; a NaN counts nowhere.
#pragma once

#include "zqxrays/app/output/Histogram1D.hh"

#include <vector>

class ZqCosineBinning {
public:
  explicit ZqCosineBinning(const ZqHistogram1D& angles);
  // A binning of any axis through the arccosine.
  ZqCosineBinning() = default;

  void Fill(ZqHistogram1D& angles, double cosine) {
    const int bin = Bin(angles, cosine);
    if (bin != ZqHistogram1D::kNotCounted) {
      angles.FillBin(bin, 1);
    }
  }
  // The bin of acos(cosine) in `angles`, as ZqHistogram1D::Bin numbers them.
  // Inline for a cosine in the bin found last or in one beside it (the next
  // photon's, mostly).
  int Bin(const ZqHistogram1D& angles, double cosine) {
    const auto k = static_cast<std::size_t>(fLast);
    if (!fCosines.empty() && cosine <= fCosines[k] && cosine > fCosines[k + 1]) {
      return fLast;
    }
    if (k > 0 && cosine <= fCosines[k - 1] && cosine > fCosines[k]) {
      return --fLast;
    }
    if (k + 2 < fCosines.size() && cosine <= fCosines[k + 1] && cosine > fCosines[k + 2]) {
      return ++fLast;
    }
    return OtherBin(angles, cosine);
  }

private:
  int OtherBin(const ZqHistogram1D& angles, double cosine);
  static constexpr int kCellsPerBin = 4;
  // The bin of a cosine within [fCosines.back(), fCosines.front()]: from a
  // table over equal cells of the cosines, a few steps at most.
  int InnerBin(double cosine);
  // The same by a binary search of the edges.
  int SearchedBin(double cosine) const;

  std::vector<double> fCosines; // of the edges, falling; empty: through the arccosine
  std::vector<int> fCellBins;   // the bin of each cell's lower end
  double fCellScale = 0.0;      // cells per unit cosine
  int fLast = 0;                // the bin found last (the next photon's, mostly)
};
