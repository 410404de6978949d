// Angles histogrammed from their cosines land in the bins of the arccosine:
// over equal and log-spaced axes, for runs of nearby angles (as the photons
// of one step come) and scattered ones, at the axis ends, for cosines beyond
// [-1, 1] and NaN, and through the arccosine for axes beyond [0, pi].
#include "zqxrays/app/output/CosineBinning.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The same cosines through ZqCosineBinning and through Fill(acos).
void ExpectTheBinsOfTheArccosine(const ZqHistogramAxis& axis, const std::vector<double>& cosines) {
  ZqHistogram1D fromCosines(axis);
  ZqHistogram1D fromAngles(axis);
  ZqCosineBinning binning(fromCosines);
  for (const double cosine : cosines) {
    binning.Fill(fromCosines, cosine);
    fromAngles.Fill(std::acos(std::clamp(cosine, -1.0, 1.0))); // as the summary did
  }
  EXPECT_EQ(fromCosines.GetEntries(), fromAngles.GetEntries());
  EXPECT_EQ(fromCosines.GetUnderflow(), fromAngles.GetUnderflow());
  EXPECT_EQ(fromCosines.GetOverflow(), fromAngles.GetOverflow());
  for (int bin = 0; bin < axis.bins; ++bin) {
    EXPECT_EQ(fromCosines.GetCount(bin), fromAngles.GetCount(bin)) << "bin " << bin;
  }
}

TEST(CosineBinningTest, AnglesFromCosinesFillTheBinsOfTheArccosine) {
  std::mt19937_64 engine(20261221);
  std::uniform_real_distribution<double> angle(0.0, M_PI);
  std::normal_distribution<double> jitter(0.0, 0.002);
  std::vector<double> cosines;
  for (int run = 0; run < 2000; ++run) {
    const double centre = angle(engine);
    for (int i = 0; i < 1 + run % 9; ++i) { // runs of 1 to 9 nearby angles
      cosines.push_back(std::cos(centre + jitter(engine)));
    }
  }
  // Scattered angles of a Cerenkov cone, on the fine default axis below.
  std::uniform_real_distribution<double> cone(0.72, 0.74);
  for (int i = 0; i < 5000; ++i) {
    cosines.push_back(std::cos(cone(engine)));
  }
  // The ends of every axis below, and cosines that are no cosines.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const double extra : {1.0, -1.0, 1.5, -3.0, infinity, -infinity, nan, std::cos(0.74),
                             std::cos(0.01), std::cos(1.0), std::cos(M_PI / 2), 0.0}) {
    cosines.push_back(extra);
  }
  const std::vector<ZqHistogramAxis> axes = {
      {50, 0.0, 0.74, false},      // the Cerenkov default of old
      {1000, 0.722, 0.736, false}, // and of now: a bin of 14 microradians
      {1000, 0.0, M_PI, false},    // bins crowded in cosine near 1
      {7, 0.3, 2.0, false},        // angles below and above
      {20, 0.01, 1.0, true},       // log-spaced
      {1, 0.0, M_PI, false},       // one bin of every angle
      {10, -0.5, 1.0, false},      // beyond [0, pi]: through the arccosine
      {10, 0.0, 4.0, false},
  };
  for (const ZqHistogramAxis& axis : axes) {
    SCOPED_TRACE(testing::Message() << axis.bins << " bins " << axis.min << " to " << axis.max);
    ExpectTheBinsOfTheArccosine(axis, cosines);
  }
}

TEST(CosineBinningTest, ANotANumberCountsNowhereAndTheTopEdgeInTheLastBin) {
  const ZqHistogramAxis axis{4, 0.2, 0.6, false};
  ZqHistogram1D angles(axis);
  ZqCosineBinning binning(angles);
  binning.Fill(angles, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(angles.GetEntries(), 0);
  binning.Fill(angles, std::cos(0.6));
  binning.Fill(angles, std::cos(0.2));
  binning.Fill(angles, 1.0);
  binning.Fill(angles, -1.0);
  EXPECT_EQ(angles.GetCount(3), 1);
  EXPECT_EQ(angles.GetCount(0), 1);
  EXPECT_EQ(angles.GetUnderflow(), 1);
  EXPECT_EQ(angles.GetOverflow(), 1);
}

// A log axis from 1e-8 rad (the synchrotron default) counts a photon along the
// chord, cosine 1, in range: cos(1e-8) rounds to 1, and such a photon lands
// among the angles at the resolution of a cosine (the angle of the largest
// cosine below 1 is 1.5e-8 rad).
TEST(CosineBinningTest, ALogAxisFromTheAngleResolutionHoldsAngleZero) {
  const ZqHistogramAxis axis{425, 1.0e-8, M_PI, true};
  ZqHistogram1D angles(axis);
  ZqCosineBinning binning(angles);
  for (const double cosine : {1.0, std::cos(1.0e-9), std::nextafter(1.0, 0.0), -1.0}) {
    binning.Fill(angles, cosine);
  }
  EXPECT_EQ(angles.GetUnderflow(), 0);
  EXPECT_EQ(angles.GetOverflow(), 0);
  long long resolved = 0;
  for (int bin = 0; angles.GetBinLow(bin + 1) < 2.0e-8; ++bin) {
    resolved += angles.GetCount(bin);
  }
  EXPECT_EQ(resolved, 3);
  EXPECT_EQ(angles.GetCount(axis.bins - 1), 1);
}

} // namespace
