// The helpers of the default axes: bounds rounded up to two digits (strictly
// above the value, even at the ends of the double range), decades, and energy
// axes that turn logarithmic beyond two decades.
#include "zqxrays/app/config/HistogramDefaults.hh"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(ZqSpectrumAxis(1.0e-3, 0.1)->log); // two decades exactly
  EXPECT_TRUE(ZqSpectrumAxis(1.0e-3, 0.11)->log);
  for (const auto& [low, high] :
       std::vector<std::pair<double, double>>{{0.0, 1.0},
                                              {1.0, 1.0},
                                              {2.0, 1.0},
                                              {1.0, std::numeric_limits<double>::infinity()},
                                              {1.0e-6, 1.0e303}}) {
    EXPECT_FALSE(ZqSpectrumAxis(low, high).has_value()) << low << " " << high;
  }
}

} // namespace
