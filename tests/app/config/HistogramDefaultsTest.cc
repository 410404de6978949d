// The helpers of the default axes: bounds rounded up to two digits (strictly
// above the value, even at the ends of the double range), decades, and energy
// axes that turn logarithmic beyond two decades.
#include "zqxrays/app/config/HistogramDefaults.hh"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

TEST(HistogramDefaultsTest, BoundsRoundUpToTwoDigitsStrictlyAbove) {
  const std::vector<std::pair<double, double>> cases = {
      {27.5, 28.0}, {2.4, 2.5}, {0.1, 0.11}, {0.7367, 0.74}, {1.5e7, 1.6e7}, {9.95, 10.0}};
  for (const auto& [x, rounded] : cases) {
    EXPECT_DOUBLE_EQ(ZqRoundUp(x), rounded) << x;
  }
  for (const double x : {1.0e-310, 4.9e-324, 1.0e-300, 1.0e300}) {
    const double rounded = ZqRoundUp(x);
    EXPECT_GT(rounded, x) << x;
    EXPECT_TRUE(std::isfinite(rounded)) << x;
  }
  EXPECT_DOUBLE_EQ(ZqDecadeBelow(3.2e-28), 1e-28);
  EXPECT_DOUBLE_EQ(ZqDecadeAbove(31.0), 100.0);
  EXPECT_DOUBLE_EQ(ZqDecadeAbove(100.0), 100.0);
}

TEST(HistogramDefaultsTest, SpectrumAxesInElectronvoltsLogBeyondTwoDecades) {
  const auto optical = ZqSpectrumAxis(2.0e-6, 3.5e-6); // MeV
  ASSERT_TRUE(optical.has_value());
  EXPECT_DOUBLE_EQ(optical->min, 2.0);
  EXPECT_DOUBLE_EQ(optical->max, 3.5);
  EXPECT_FALSE(optical->log);
  EXPECT_TRUE(ZqSpectrumAxis(1.0e-3, 0.0317)->log); // beyond 1.5 decades
  EXPECT_FALSE(ZqSpectrumAxis(1.0e-3, 0.0316)->log);
  for (const auto& [low, high] :
       std::vector<std::pair<double, double>>{{0.0, 1.0},
                                              {1.0, 1.0},
                                              {2.0, 1.0},
                                              {1.0, std::numeric_limits<double>::infinity()},
                                              {1.0e-6, 1.0e303}}) {
    EXPECT_FALSE(ZqSpectrumAxis(low, high).has_value()) << low << " " << high;
  }
}

// Ranges rounded out to the second digit of their width: a narrow range far
// from 0 keeps its resolution, and every end lies strictly outside.
TEST(HistogramDefaultsTest, RangesRoundOutToTheSecondDigitOfTheirWidth) {
  const std::vector<std::array<double, 4>> cases = {
      {1.3343, 1.4060, 1.334, 1.407},                // an XTR radiator's crossing (ns)
      {0.7225, 0.7367, 0.722, 0.737},                // a Cerenkov cone (rad)
      {0.0, 0.7367, 0.0, 0.74},                      // 0 stays
      {3.0, 6.0, 2.9, 6.1},                          // ends on the digit get room
      {1.4093093, 1.4093112, 1.4093092, 1.4093113}}; // a model radiator's exit
  for (const auto& [low, high, min, max] : cases) {
    const auto [roundedMin, roundedMax] = ZqRoundedRange(low, high);
    EXPECT_NEAR(roundedMin, min, 1e-12) << low << " " << high;
    EXPECT_NEAR(roundedMax, max, 1e-12) << low << " " << high;
    EXPECT_TRUE(low == 0.0 ? roundedMin == 0.0 : roundedMin < low);
    EXPECT_GT(roundedMax, high);
  }
}

TEST(HistogramDefaultsTest, DefaultAxesAreFine) {
  EXPECT_EQ(ZqDefaultAxis(0.0, 0.74, false).bins, kLinearBins);
  EXPECT_EQ(ZqDefaultAxis(1.0e3, 1.0e5, true).bins, 100); // two decades
  EXPECT_EQ(ZqWideEnergyAxis().bins, 750);
  EXPECT_EQ(ZqDefaultAxis(1.0, 1.5, true).bins, 9); // 0.176 decades, rounded up
  // XTR tables of 1 to 100 keV: log-spaced, as everything beyond 1.5 decades.
  EXPECT_TRUE(ZqSpectrumAxis(1.0e-3, 0.1)->log);
  EXPECT_FALSE(ZqSpectrumAxis(1.0e-3, 0.03)->log);
}

} // namespace
