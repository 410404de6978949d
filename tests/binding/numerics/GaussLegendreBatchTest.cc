// The sum of clipped rules over consecutive intervals gives, bit for bit, the
// interval-by-interval sum of the single rule (the XTR spectra rely on it for
// tables that do not change), with values of both signs and many scales.
#include "zqxrays/binding/numerics/GaussLegendreBatch.hh"
#include "zqxrays/binding/numerics/GaussLegendreRules.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {
template <class Rule, std::size_t K> void ExpectSameSum(const double (&bounds)[K + 1]) {
  constexpr std::size_t nodes = kZqRuleNodes<Rule>;
  std::vector<double> f(K * nodes);
  for (std::size_t i = 0; i < f.size(); ++i) {
    f[i] = std::sin(0.37 * static_cast<double>(i)) * std::exp(0.05 * static_cast<double>(i % 97));
  }
  double expected = 0.0;
  for (std::size_t k = 0; k < K; ++k) {
    expected += ZqClippedRuleSum<Rule>(bounds[k], bounds[k + 1], &f[k * nodes]);
  }
  EXPECT_EQ((ZqClippedRuleSumOver<Rule, K>(bounds, f.data())), expected);
  EXPECT_GT(expected, 0.0);
}

TEST(GaussLegendreBatchTest, ClippedSumsOverIntervalsAreThoseOfTheRuleOneByOne) {
  ExpectSameSum<ZqGaussLegendre96, 7>({0.0, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4, 1e-3});
  ExpectSameSum<ZqGaussLegendre10, 3>({-2.0, 0.5, 0.75, 3.0});
  ExpectSameSum<ZqGaussLegendre10, 1>({1.0, 4.0});
}
} // namespace
