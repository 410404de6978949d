// The rules over consecutive intervals with interleaved nodes give, bit for
// bit, the nodes of the single rule and the interval-by-interval sum of its
// clipped sums (the XTR spectra rely on it for tables that do not change),
// with values of both signs and many scales.
#include "zqxrays/binding/numerics/GaussLegendreBatch.hh"
#include "zqxrays/binding/numerics/GaussLegendreRules.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {
template <class Rule, std::size_t K> void ExpectTheRuleOneByOne(const double (&bounds)[K + 1]) {
  constexpr std::size_t nodes = kZqRuleNodes<Rule>;
  std::vector<double> x(K * nodes);
  ZqInterleavedRuleNodes<Rule, K>(bounds, x.data());
  std::vector<double> single(nodes);
  std::vector<double> f(K * nodes);          // interleaved
  std::vector<double> byInterval(K * nodes); // the same values, one interval after another
  for (std::size_t k = 0; k < K; ++k) {
    ZqRuleNodes<Rule>(bounds[k], bounds[k + 1], single.data());
    for (std::size_t n = 0; n < nodes; ++n) {
      ASSERT_EQ(x[n * K + k], single[n]) << "interval " << k << " node " << n;
      const double i = static_cast<double>(k * nodes + n);
      byInterval[k * nodes + n] = std::sin(0.37 * i) * std::exp(0.05 * std::fmod(i, 97.0));
      f[n * K + k] = byInterval[k * nodes + n];
    }
  }
  double expected = 0.0;
  for (std::size_t k = 0; k < K; ++k) {
    expected += ZqClippedRuleSum<Rule>(bounds[k], bounds[k + 1], &byInterval[k * nodes]);
  }
  EXPECT_EQ((ZqInterleavedClippedRuleSum<Rule, K>(bounds, f.data())), expected);
  EXPECT_GT(expected, 0.0);
}

TEST(GaussLegendreBatchTest, InterleavedRulesAreTheRuleOneIntervalAtATime) {
  ExpectTheRuleOneByOne<ZqGaussLegendre96, 7>({0.0, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3});
  ExpectTheRuleOneByOne<ZqGaussLegendre10, 3>({-2.0, 0.5, 0.75, 3.0});
  ExpectTheRuleOneByOne<ZqGaussLegendre10, 1>({1.0, 4.0});
}
} // namespace
