// Uniform, Poisson and Gaussian sampling: the numbers each call draws from the
// static engine, the branches of the Poisson sampler, and the distributions
// against independently computed quantiles and fixed-seed moments.
#include "zqxrays/binding/numerics/Sampling.hh"

#include "support/CountingEngine.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Smallest k whose cumulative Poisson probability exceeds u, from the
// probabilities exp(k ln(mean) - mean - ln k!) summed in long double.
int PoissonQuantile(double mean, double u) {
  long double cumulative = 0.0L;
  for (int k = 0;; ++k) {
    cumulative += std::exp(static_cast<long double>(k) * std::log(static_cast<long double>(mean)) -
                           mean - std::lgamma(k + 1.0L));
    if (u < cumulative) {
      return k;
    }
  }
}

// Standard normal distribution function.
double NormalCdf(double z) {
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

struct Moments {
  double mean;
  double variance;
};

template <class Sampler> Moments Sample(int count, Sampler sampler) {
  double sum = 0.0;
  double squares = 0.0;
  for (int i = 0; i < count; ++i) {
    const double x = sampler();
    sum += x;
    squares += x * x;
  }
  const double mean = sum / count;
  return {mean, (squares - count * mean * mean) / (count - 1)};
}

} // namespace

TEST(SamplingTest, FlatRandomFetchesTheEngineForEveryNumber) {
  CountingEngine first;
  CountingEngine second;
  ScopedEngine useFirst(first);
  first.Script({0.25});
  EXPECT_EQ(ZqFlatRandom(), 0.25);
  {
    ScopedEngine useSecond(second);
    second.Script({0.75});
    EXPECT_EQ(ZqFlatRandom(), 0.75);
  }
  ZqFlatRandom();
  EXPECT_EQ(first.Draws(), 2);
  EXPECT_EQ(second.Draws(), 1);
}

// Uniform numbers consumed and the count returned, for each branch and clamp.
TEST(SamplingTest, PoissonDrawsAndBranches) {
  const double unitRadius = std::exp(-0.5); // sqrt(-2 ln u) = 1
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double mean;
    std::vector<double> numbers;
    int expected;
  };
  const Case cases[] = {
      {"zero mean", 0.0, {0.5}, 0},
      {"negative mean", -3.0, {0.999}, 0},
      {"below exp(-1)", 1.0, {0.3}, 0},
      {"mean 1, u = 0.5", 1.0, {0.5}, 1},
      {"mean 16 by the cumulative sum", 16.0, {0.5}, 16},
      {"just above 16: Gaussian, cos = -1", 16.000001, {unitRadius, 0.5}, 12},
      {"just above 16: Gaussian, cos = 0", 16.000001, {unitRadius, 0.25}, 16},
      {"just below the upper clamp", 1999999999.2, {unitRadius, 0.25}, 1999999999},
      {"at the upper clamp", 1999999999.5, {unitRadius, 0.25}, 2000000000},
      {"huge mean", 1e10, {unitRadius, 0.5}, 2000000000},
      {"strongly negative deviate", 100.0, {1e-300, 0.5}, 0},
      {"mean not a number", nan, {0.5, 0.5}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingEngine engine;
    ScopedEngine scope(engine);
    for (double u : c.numbers) {
      engine.Script({u});
    }
    EXPECT_EQ(ZqPoissonDeviate(c.mean), c.expected);
    EXPECT_EQ(engine.Draws(), static_cast<long>(c.numbers.size()));
  }
}

// Below the threshold the count is the exact Poisson quantile of the one
// uniform number drawn.
TEST(SamplingTest, PoissonSmallMeanIsTheQuantileOfTheUniform) {
  CountingEngine engine(4711);
  ScopedEngine scope(engine);
  CLHEP::HepJamesRandom source(97);
  for (int i = 0; i < 300; ++i) {
    const double mean = 16.0 * source.flat();
    const double u = source.flat();
    engine.Script({u});
    EXPECT_EQ(ZqPoissonDeviate(mean), PoissonQuantile(mean, u)) << "mean " << mean << " u " << u;
  }
  EXPECT_EQ(engine.Draws(), 300);
}

// For these means the cumulative sum settles just below the largest double
// under 1, so only the stop on a sum that no longer grows ends the loop; a
// scripted 1, which no engine delivers, must end it as well.
TEST(SamplingTest, PoissonProductLoopEndsForUniformNextToOne) {
  for (double u : {std::nextafter(1.0, 0.0), 1.0}) {
    for (double mean : {0.02, 0.1, 10.0, 15.999, 16.0}) {
      SCOPED_TRACE(testing::Message() << "mean " << mean << ", u = 1 - " << 1.0 - u);
      CountingEngine engine;
      ScopedEngine scope(engine);
      engine.Script({u});
      const int k = ZqPoissonDeviate(mean);
      EXPECT_EQ(engine.Draws(), 1);
      EXPECT_GT(k, mean + 5.0 * std::sqrt(mean)); // far in the tail
      EXPECT_LT(k, 100);
    }
  }
}

TEST(SamplingTest, PoissonMeanAndVarianceWithinFiveSigma) {
  const int count = 20000;
  for (double mean : {0.5, 5.0, 16.0, 16.5, 50.0}) {
    SCOPED_TRACE(testing::Message() << "mean " << mean);
    CountingEngine engine(20240607);
    ScopedEngine scope(engine);
    const Moments m = Sample(count, [mean] { return ZqPoissonDeviate(mean); });
    EXPECT_EQ(engine.Draws(), mean <= 16.0 ? count : 2 * count);
    EXPECT_NEAR(m.mean, mean, 5.0 * std::sqrt(mean / count));
    // Var of the sample variance of a Poisson variable: (mean + 2 mean^2) / count.
    EXPECT_NEAR(m.variance, mean, 5.0 * std::sqrt((mean + 2.0 * mean * mean) / count));
  }
}

TEST(SamplingTest, GaussDeviateDrawsOneNumber) {
  CountingEngine engine;
  ScopedEngine scope(engine);
  engine.Script({0.9});
  EXPECT_EQ(ZqGaussDeviate(3.0, 0.0), 3.0);
  EXPECT_EQ(engine.Draws(), 1);

  // mean + sigma z with Phi(z) = u, to the accuracy of the tabulated inverse
  // (relative to the smaller tail probability).
  for (double u : {1e-6, 0.01, 0.3, 0.5, 0.8413447460685429, 0.999}) {
    engine.Script({u});
    const double z = (ZqGaussDeviate(2.0, 3.0) - 2.0) / 3.0;
    EXPECT_NEAR(NormalCdf(z), u, 1e-4 * std::min(u, 1.0 - u)) << "u " << u;
  }
  EXPECT_EQ(engine.Draws(), 7);
}

TEST(SamplingTest, GaussMeanAndVarianceWithinFiveSigma) {
  const int count = 20000;
  const double mean = 1.5;
  const double sigma = 2.0;
  CountingEngine engine(31415);
  ScopedEngine scope(engine);
  const Moments m = Sample(count, [&] { return ZqGaussDeviate(mean, sigma); });
  EXPECT_NEAR(m.mean, mean, 5.0 * sigma / std::sqrt(count));
  EXPECT_NEAR(m.variance, sigma * sigma, 5.0 * sigma * sigma * std::sqrt(2.0 / count));
}
