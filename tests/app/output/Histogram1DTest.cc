// Fixed-axis histograms: where a value lands (against edges worked out by
// hand), and that fills split in any way and merged give exactly the
// histogram of one fill.
#include "zqxrays/app/output/Histogram1D.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Landing {
  double x;
  int bin; // -1 underflow, bins overflow, -2 not counted
};

// The bin of each value on a linear axis [0, 10] of 10 bins and a log axis
// [1, 1000] of 3 bins (edges 1, 10, 100, 1000): edges belong to the bin above
// them, the top edge to the last bin.
TEST(Histogram1DTest, ValuesLandInTheBinsOfTheirEdges) {
  const std::vector<std::pair<ZqHistogramAxis, std::vector<Landing>>> cases = {
      {{10, 0.0, 10.0, false},
       {{0.0, 0},
        {0.999999, 0},
        {1.0, 1},
        {5.5, 5},
        {9.999999, 9},
        {10.0, 9},
        {10.000001, 10},
        {-1e-300, -1},
        {kInf, -2},
        {-kInf, -2},
        {kNaN, -2}}},
      {{3, 1.0, 1000.0, true},
       {{1.0, 0},
        {9.99, 0},
        {10.01, 1},
        {99.9, 1},
        {100.1, 2},
        {1000.0, 2},
        {1000.1, 3},
        {0.999, -1},
        {0.0, -1},
        {-5.0, -1}}},
  };
  for (const auto& [axis, landings] : cases) {
    for (const Landing& landing : landings) {
      SCOPED_TRACE(std::to_string(landing.x) + (axis.log ? " log" : " linear"));
      ZqHistogram1D histogram(axis);
      histogram.Fill(landing.x);
      EXPECT_EQ(histogram.GetUnderflow(), landing.bin == -1 ? 1 : 0);
      EXPECT_EQ(histogram.GetOverflow(), landing.bin == axis.bins ? 1 : 0);
      for (int bin = 0; bin < axis.bins; ++bin) {
        EXPECT_EQ(histogram.GetCount(bin), landing.bin == bin ? 1 : 0) << "bin " << bin;
      }
      EXPECT_EQ(histogram.GetEntries(), landing.bin == -2 ? 0 : 1);
    }
  }
}

// The bin of a value is that of the general rule, ((f(x) - f(min)) / (f(max) -
// f(min))) bins truncated (f the identity or the logarithm), also right at the
// edges of awkward axes, where a product with the inverse width may round to
// the other side.
TEST(Histogram1DTest, BinsAreThoseOfTheGeneralRuleAtEveryEdge) {
  const ZqHistogramAxis axes[] = {{50, 2.0, 3.5, false},
                                  {7, 0.1, 0.7, false},
                                  {49, -3.3, 0.0, false},
                                  {13, 1e-3, 1e12, true},
                                  {99, 0.3, 7.7, true}};
  std::mt19937_64 random(5);
  for (const ZqHistogramAxis& axis : axes) {
    const ZqHistogram1D histogram(axis);
    const auto f = [&](double x) { return axis.log ? std::log(x) : x; };
    const auto rule = [&](double x) {
      return std::min(
          static_cast<int>((f(x) - f(axis.min)) / (f(axis.max) - f(axis.min)) * axis.bins),
          axis.bins - 1);
    };
    std::vector<double> values;
    for (int edge = 0; edge <= axis.bins; ++edge) {
      double x = histogram.GetBinLow(edge);
      for (int step = 0; step < 4; ++step) {
        x = std::nextafter(x, -kInf);
      }
      for (int step = 0; step < 9; ++step, x = std::nextafter(x, kInf)) {
        values.push_back(x);
      }
    }
    std::uniform_real_distribution<double> uniform(axis.min, axis.max);
    for (int i = 0; i < 10000; ++i) {
      values.push_back(uniform(random));
    }
    int wrong = 0;
    for (const double x : values) {
      if (x >= axis.min && x <= axis.max && histogram.Bin(x) != rule(x)) {
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << axis.bins << " bins from " << axis.min << " to " << axis.max;
  }
}

TEST(Histogram1DTest, EdgesAreEquallySpacedInValueOrInLogarithm) {
  const ZqHistogram1D linear({4, 2.0, 3.0, false});
  const ZqHistogram1D log({4, 1.0, 1.0e4, true});
  for (int bin = 0; bin <= 4; ++bin) {
    EXPECT_NEAR(linear.GetBinLow(bin), 2.0 + 0.25 * bin, 1e-12);
    EXPECT_NEAR(log.GetBinLow(bin), std::pow(10.0, bin), 1e-9 * std::pow(10.0, bin));
  }
  std::ostringstream csv;
  log.WriteCsv(csv, "low,high,count");
  EXPECT_EQ(csv.str(), "low,high,count\n1,10,0\n10,100,0\n100,1000,0\n1000,10000,0\n");
}

// Values over and beyond both ends, filled at once and split into parts
// filled in other orders and merged: the same counts in every bin and flow.
TEST(Histogram1DTest, SplitFillsMergedEqualOneFill) {
  std::mt19937_64 engine(20240611);
  std::uniform_real_distribution<double> uniform(-1.0, 3.5);
  std::vector<double> values(20000);
  for (double& x : values) {
    x = std::pow(10.0, uniform(engine)); // 0.1 to 3000: flows on both sides
  }
  for (const ZqHistogramAxis& axis :
       {ZqHistogramAxis{37, 1.0, 1000.0, false}, ZqHistogramAxis{23, 1.0, 1000.0, true}}) {
    SCOPED_TRACE(axis.log ? "log" : "linear");
    ZqHistogram1D whole(axis);
    for (const double x : values) {
      whole.Fill(x);
    }
    ASSERT_GT(whole.GetUnderflow(), 0);
    ASSERT_GT(whole.GetOverflow(), 0);

    std::vector<double> shuffled = values;
    std::shuffle(shuffled.begin(), shuffled.end(), engine);
    std::vector<ZqHistogram1D> parts(3, ZqHistogram1D(axis));
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
      parts[(i * 7) % 3 == 0 ? 0 : (i < shuffled.size() / 3 ? 1 : 2)].Fill(shuffled[i]);
    }
    ZqHistogram1D merged(axis);
    for (const ZqHistogram1D& part : parts) {
      EXPECT_NE(part, whole);
      merged.Merge(part);
    }
    EXPECT_EQ(merged, whole);
    EXPECT_EQ(merged.GetEntries(), static_cast<long long>(values.size()));
  }
}

TEST(Histogram1DTest, RefusesBadAxesAndMergesOfOtherAxes) {
  for (const ZqHistogramAxis& bad :
       {ZqHistogramAxis{0, 0.0, 1.0, false}, ZqHistogramAxis{5, 1.0, 1.0, false},
        ZqHistogramAxis{5, 0.0, 10.0, true}, ZqHistogramAxis{5, 0.0, kInf, false},
        ZqHistogramAxis{5, kNaN, 1.0, false}}) {
    EXPECT_THROW(ZqHistogram1D{bad}, std::invalid_argument);
  }
  ZqHistogram1D histogram({5, 1.0, 10.0, false});
  for (const ZqHistogramAxis& other :
       {ZqHistogramAxis{6, 1.0, 10.0, false}, ZqHistogramAxis{5, 1.0, 10.0, true},
        ZqHistogramAxis{5, 1.0, 11.0, false}}) {
    EXPECT_THROW(histogram.Merge(ZqHistogram1D(other)), std::invalid_argument);
  }
}

} // namespace
