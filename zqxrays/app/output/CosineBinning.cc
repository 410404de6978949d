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

int ZqCosineBinning::InnerBin(double cosine) {
  // Bin k holds the angles [edge k, edge k + 1): cosines in (cos k + 1, cos k];
  // the last one its top edge too.
  const auto k = static_cast<std::size_t>(fLast);
  if (cosine <= fCosines[k] && cosine > fCosines[k + 1]) {
    return fLast;
  }
  const auto above =
      std::upper_bound(fCosines.begin() + 1, fCosines.end(), cosine, std::greater<double>());
  const int bins = static_cast<int>(fCosines.size()) - 1;
  fLast = std::min(static_cast<int>(above - fCosines.begin()) - 1, bins - 1);
  return fLast;
}
