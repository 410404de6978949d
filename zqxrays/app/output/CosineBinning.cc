#include "zqxrays/app/output/CosineBinning.hh"

#include <algorithm>
#include <cmath>
#include <functional>

ZqCosineBinning::ZqCosineBinning(const ZqHistogram1D& angles) {
  const ZqHistogramAxis& axis = angles.GetAxis();
  if (axis.min < 0.0 || axis.max > M_PI) {
    return;
  }
  for (int edge = 0; edge <= axis.bins; ++edge) {
    fCosines.push_back(std::cos(angles.GetBinLow(edge)));
  }
  // The bin of the lower end of each of kCellsPerBin x bins equal cells of
  // the cosines, as the binary search finds it.
  const double span = fCosines.front() - fCosines.back();
  const int cells = kCellsPerBin * axis.bins;
  fCellScale = span > 0.0 ? cells / span : 0.0;
  for (int cell = 0; cell <= cells; ++cell) {
    fCellBins.push_back(SearchedBin(fCosines.back() + span * cell / cells));
  }
}

int ZqCosineBinning::OtherBin(const ZqHistogram1D& angles, double cosine) {
  cosine = std::clamp(cosine, -1.0, 1.0);
  if (fCosines.empty()) {
    return angles.Bin(std::acos(cosine));
  }
  if (cosine > fCosines.front()) {
    return -1; // below the smallest angle
  }
  if (cosine < fCosines.back()) {
    return static_cast<int>(fCosines.size()) - 1; // above the largest
  }
  return std::isnan(cosine) ? ZqHistogram1D::kNotCounted : InnerBin(cosine);
}

int ZqCosineBinning::SearchedBin(double cosine) const {
  // Bin k holds the angles [edge k, edge k + 1): cosines in (cos k + 1, cos k];
  // the last one its top edge too.
  const auto above =
      std::upper_bound(fCosines.begin() + 1, fCosines.end(), cosine, std::greater<double>());
  const int bins = static_cast<int>(fCosines.size()) - 1;
  return std::min(static_cast<int>(above - fCosines.begin()) - 1, bins - 1);
}

int ZqCosineBinning::InnerBin(double cosine) {
  // From the bin of the cosine's cell, the few steps to the bin the search
  // would find: the first k with cos k >= cosine > cos k + 1.
  const double offset = (cosine - fCosines.back()) * fCellScale;
  const int cells = static_cast<int>(fCellBins.size()) - 1;
  int k = fCellBins[static_cast<std::size_t>(std::clamp(static_cast<int>(offset), 0, cells))];
  const int last = static_cast<int>(fCosines.size()) - 2;
  while (k > 0 && !(fCosines[static_cast<std::size_t>(k)] >= cosine)) {
    --k;
  }
  while (k < last && fCosines[static_cast<std::size_t>(k) + 1] >= cosine) {
    ++k;
  }
  fLast = k;
  return k;
}
