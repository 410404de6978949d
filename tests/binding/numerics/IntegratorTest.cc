// Gauss-Legendre and Gauss-Laguerre rules and the log-gamma function, checked
// against closed-form integrals, against Gamma function values and against
// Legendre roots found here independently in extended precision.
#include "zqxrays/binding/numerics/Integrator.hh"

#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Integrands as member functions, as the processes provide them.
class Probe {
public:
  // Counts its calls so that a test can verify how many points a rule uses.
  double Power(double x) {
    ++fCalls;
    return std::pow(x, fDegree);
  }
  double Exp(double x) { return std::exp(x); }
  // Keeps the abscissas in the order in which the rule asks for them. The value 3 + x^2 is never
  // zero, so a rule that skipped its points could not return the right sum by chance.
  double Record(double x) {
    fPoints.push_back(x);
    return 3.0 + x * x;
  }
  // 1 at one abscissa, 0 elsewhere: the rule then returns that node's weight.
  double Indicator(double x) { return x == fTarget ? 1.0 : 0.0; }

  int fDegree = 0;
  // Nothing resets this or fPoints, so a test that checks them needs a new Probe for each
  // integration.
  int fCalls = 0;
  // Compared with ==, so it must be a copy of a recorded abscissa; a root computed elsewhere could
  // differ in the last bit and match no node.
  double fTarget = 0.0;
  std::vector<double> fPoints;
};

using Integrator = ZqIntegrator<Probe, double (Probe::*)(double)>;

enum class Rule { Ten, NinetySix };

double Legendre(Rule rule, Probe& probe, double (Probe::*f)(double), double a, double b) {
  const Integrator integrator;
  return rule == Rule::Ten ? integrator.Legendre10(probe, f, a, b)
                           : integrator.Legendre96(probe, f, a, b);
}

int Points(Rule rule) {
  return rule == Rule::Ten ? 10 : 96;
}

// Positive roots of P_n in ascending order with their weights
// 2 / ((1 - x^2) P_n'(x)^2), by Newton's rule in long double.
std::vector<std::pair<long double, long double>> LegendreRoots(int n) {
  // Meant for even n. The roots come in pairs +-x and only the positive half is returned; for odd
  // n the root at 0 would be missing.
  std::vector<std::pair<long double, long double>> roots;
  const long double pi = 3.141592653589793238462643383279502884L;
  // Counting down gives ascending roots, because the starting guess falls as i grows. For n = 10
  // and i = 5 it is cos(4.75 pi / 10.5) = 0.1490, close to the root 0.1489.
  for (int i = n / 2; i >= 1; --i) {
    long double x = std::cos(pi * (i - 0.25L) / (n + 0.5L));
    long double derivative = 0.0L;
    for (int iteration = 0; iteration < 100; ++iteration) {
      long double p0 = 1.0L;
      long double p1 = x;
      // The three-term recurrence j P_j = (2j - 1) x P_(j-1) - (j - 1) P_(j-2). After the loop p1
      // is P_n and p0 is P_(n-1), and the derivative needs both.
      for (int j = 2; j <= n; ++j) {
        const long double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
        p0 = p1;
        p1 = p2;
      }
      // The denominator vanishes only at x = +-1, and the roots lie strictly inside.
      derivative = n * (x * p1 - p0) / (x * x - 1.0L);
      const long double step = p1 / derivative;
      x -= step;
      // The limit of 100 passes ends the loop where rounding keeps the step above this bound.
      if (std::fabs(step) < 1e-19L) {
        break;
      }
    }
    // The derivative belongs to the point before the last step, which at convergence is too small
    // to change the weight at double precision.
    roots.emplace_back(x, 2.0L / ((1.0L - x * x) * derivative * derivative));
  }
  return roots;
}

TEST(IntegratorTest, LegendreRulesAreExactForPolynomialsUpToTheirDegree) {
  struct Case {
    Rule rule;
    int degree;
  };
  // An n-point Gauss-Legendre rule is exact up to degree 2n - 1, so 19 and 191 are the last
  // degrees that must work.
  const Case cases[] = {{Rule::Ten, 0},        {Rule::Ten, 1},        {Rule::Ten, 7},
                        {Rule::Ten, 18},       {Rule::Ten, 19},       {Rule::NinetySix, 0},
                        {Rule::NinetySix, 1},  {Rule::NinetySix, 64}, {Rule::NinetySix, 190},
                        {Rule::NinetySix, 191}};
  // The second interval lies unevenly about 0, so odd powers do not cancel. Over a symmetric one
  // their integral would be 0 and the relative tolerance would have no width.
  const std::pair<double, double> intervals[] = {{0.0, 1.0}, {-0.4, 1.3}};
  for (const Case& c : cases) {
    for (const auto& [a, b] : intervals) {
      SCOPED_TRACE(testing::Message() << Points(c.rule) << " points, degree " << c.degree
                                      << " over [" << a << ", " << b << "]");
      Probe probe;
      probe.fDegree = c.degree;
      // For degree 1 over [-0.4, 1.3] this is (1.69 - 0.16) / 2 = 0.765.
      const double exact = (std::pow(b, c.degree + 1) - std::pow(a, c.degree + 1)) / (c.degree + 1);
      EXPECT_NEAR(Legendre(c.rule, probe, &Probe::Power, a, b), exact, 1e-13 * std::fabs(exact));
      EXPECT_EQ(probe.fCalls, Points(c.rule));
    }
  }
}

TEST(IntegratorTest, LegendreNodesAndWeightsAreThoseOfTheLegendrePolynomial) {
  // Over [-1, 1] the rule evaluates exactly at +-node, pair by pair from the
  // innermost node, so the recorded points are the table itself.
  for (Rule rule : {Rule::Ten, Rule::NinetySix}) {
    SCOPED_TRACE(testing::Message() << Points(rule) << " points");
    const auto roots = LegendreRoots(Points(rule));
    Probe probe;
    Legendre(rule, probe, &Probe::Record, -1.0, 1.0);
    ASSERT_EQ(probe.fPoints.size(), 2 * roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i) {
      const double upper = probe.fPoints[2 * i];
      // Must match to the bit: both points of a pair come from one stored node.
      EXPECT_EQ(probe.fPoints[2 * i + 1], -upper) << "row " << i;
      EXPECT_NEAR(upper, static_cast<double>(roots[i].first), 1e-15) << "row " << i;
      probe.fTarget = upper;
      // Only the upper point matches the target, and over [-1, 1] the half length is 1, so the sum
      // is the weight itself. Indicator records nothing, so the indices into fPoints stay valid.
      EXPECT_NEAR(Legendre(rule, probe, &Probe::Indicator, -1.0, 1.0),
                  static_cast<double>(roots[i].second), 1e-15)
          << "row " << i;
    }
  }
}

TEST(IntegratorTest, LegendreEvaluatesUpperPointBeforeLowerOverAnyInterval) {
  const double a = 0.3;
  const double b = 2.1;
  Probe probe;
  Integrator().Legendre10(probe, &Probe::Record, a, b);
  ASSERT_EQ(probe.fPoints.size(), 10u);
  const double middle = 0.5 * (a + b);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_GT(probe.fPoints[2 * i], middle) << "pair " << i;
    // Both points of a pair lie equally far from the middle, here 1.2.
    EXPECT_NEAR(probe.fPoints[2 * i] - middle, middle - probe.fPoints[2 * i + 1], 1e-15);
    if (i > 0) {
      // From pair to pair the points move outwards, so the nodes are used in ascending order.
      EXPECT_GT(probe.fPoints[2 * i], probe.fPoints[2 * i - 2]) << "pair " << i;
    }
  }
}

TEST(IntegratorTest, LegendreBoundsOrderGivesSignAndEmptyIntervalGivesZero) {
  const double a = 0.2;
  const double b = 1.7;
  const double exact = std::exp(b) - std::exp(a);
  for (Rule rule : {Rule::Ten, Rule::NinetySix}) {
    SCOPED_TRACE(testing::Message() << Points(rule) << " points");
    Probe probe;
    const double forward = Legendre(rule, probe, &Probe::Exp, a, b);
    EXPECT_NEAR(forward, exact, 1e-14 * exact);
    // Swapping the bounds turns the sign of the half length, and with it the sign of the result.
    EXPECT_DOUBLE_EQ(Legendre(rule, probe, &Probe::Exp, b, a), -forward);
    // Compared exactly: the half length is 0, so no rounding residue may remain.
    EXPECT_EQ(Legendre(rule, probe, &Probe::Exp, a, a), 0.0);
  }
}

TEST(IntegratorTest, PointerOverloadsGiveTheReferenceResult) {
  Probe probe;
  const Integrator integrator;
  // Exact equality is right here, since both forms must do the same arithmetic in the same order.
  EXPECT_EQ(integrator.Legendre10(&probe, &Probe::Exp, 0.0, 1.5),
            integrator.Legendre10(probe, &Probe::Exp, 0.0, 1.5));
  EXPECT_EQ(integrator.Legendre96(&probe, &Probe::Exp, 0.0, 1.5),
            integrator.Legendre96(probe, &Probe::Exp, 0.0, 1.5));
  EXPECT_EQ(integrator.Laguerre(&probe, &Probe::Record, 0.5, 7),
            integrator.Laguerre(probe, &Probe::Record, 0.5, 7));
}

// The radiators override the spectra of their base; the integrand must
// dispatch on the object's dynamic type.
class Spectrum {
public:
  virtual ~Spectrum() = default;
  // The base density would integrate to 1 over [0, 1] and the override to 0.5, so the result shows
  // which one was called.
  virtual double Density(double) { return 1.0; }
};
class LinearSpectrum : public Spectrum {
public:
  double Density(double x) override { return x; }
};

TEST(IntegratorTest, VirtualIntegrandDispatchesOnDynamicType) {
  LinearSpectrum linear;
  Spectrum& base = linear;
  const ZqIntegrator<Spectrum, double (Spectrum::*)(double)> integrator;
  EXPECT_NEAR(integrator.Legendre10(base, &Spectrum::Density, 0.0, 1.0), 0.5, 1e-15);
  EXPECT_NEAR(integrator.Legendre96(&base, &Spectrum::Density, 0.0, 1.0), 0.5, 1e-15);
}

TEST(IntegratorTest, LaguerreSinglePointRuleEvaluatesAtOneWithUnitWeight) {
  Probe probe;
  // For alpha 0 the first Laguerre polynomial is 1 - x, with its root at 1, and the single weight
  // is Gamma(1) = 1.
  const double result = Integrator().Laguerre(probe, &Probe::Record, 0.0, 1);
  ASSERT_EQ(probe.fPoints.size(), 1u);
  EXPECT_NEAR(probe.fPoints[0], 1.0, 1e-12);
  EXPECT_NEAR(result, 4.0, 4e-12); // f(1) = 3 + 1
}

TEST(IntegratorTest, LaguerreIntegratesMomentsOfTheGammaDensity) {
  // The integral of x^alpha exp(-x) x^k over [0, inf) is Gamma(alpha + k + 1);
  // an n-point rule is exact up to k = 2n - 1 (here at most 100, so that x^k
  // stays finite at the largest nodes).
  struct Case {
    double alpha;
    int n;
  };
  const Case cases[] = {{-1.0 / 3.0, 2}, {-1.0 / 3.0, 10}, {-1.0 / 3.0, 60}, {0.0, 3},
                        {0.0, 30},       {0.0, 80},        {0.0, 100},       {0.5, 10},
                        {0.5, 60},       {2.0 / 3.0, 2},   {2.0 / 3.0, 30},  {2.0 / 3.0, 60}};
  // One handler spans all cases, so the final check means that every root search here converged.
  RecordingExceptionHandler handler;
  for (const Case& c : cases) {
    // For n = 2 the highest degree is 3; for n = 60 it would be 119 and is cut to 100.
    for (int degree : {0, 1, std::min(2 * c.n - 1, 100)}) {
      SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << ", n " << c.n << ", x^" << degree);
      Probe probe;
      probe.fDegree = degree;
      // With alpha 0 and degree 3 this is Gamma(4) = 3! = 6.
      const double exact = std::tgamma(c.alpha + degree + 1.0);
      EXPECT_NEAR(Integrator().Laguerre(probe, &Probe::Power, c.alpha, c.n), exact, 1e-8 * exact);
      EXPECT_EQ(probe.fCalls, c.n);
    }
  }
  EXPECT_TRUE(handler.Reports().empty());
}

TEST(IntegratorTest, LaguerreReportsRootNotConvergedInTwelveStepsAndContinues) {
  // For a large alpha the first starting guess lies far from the smallest
  // root: with n = 56 Newton's rule needs 12 steps for alpha = 22 (accepted)
  // and 13 for alpha = 22.5 (reported). The last iterate serves all the same.
  struct Case {
    double alpha;
    int reports;
  };
  for (const Case& c : {Case{22.0, 0}, Case{22.5, 1}}) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha);
    RecordingExceptionHandler handler;
    Probe probe;
    // fDegree is still 0, so the integrand is 1 and the integral is Gamma(1 + alpha).
    const double result = Integrator().Laguerre(probe, &Probe::Power, c.alpha, 56);
    // With no report expected, the loop below does not run at all, so the count has to be checked
    // here.
    ASSERT_EQ(static_cast<int>(handler.Reports().size()), c.reports);
    for (const auto& report : handler.Reports()) {
      EXPECT_EQ(report.origin, "ZqIntegrator<T,F>::Laguerre(T,F, ...)");
      EXPECT_EQ(report.code, "Error");
      EXPECT_EQ(report.severity, FatalException);
      EXPECT_EQ(report.description, "Too many (>12) iterations.");
    }
    const double exact = std::tgamma(1.0 + c.alpha);
    // Holds for both cases, so a result that comes with the report is as accurate as one without.
    EXPECT_NEAR(result, exact, 1e-8 * exact);
  }
}

TEST(IntegratorTest, LaguerreWithoutPointsIsZeroAndNeverCallsTheIntegrand) {
  // A count of 0 and a negative count are both treated as having no points.
  for (int n : {0, -3}) {
    Probe probe;
    EXPECT_EQ(Integrator().Laguerre(probe, &Probe::Record, 0.0, n), 0.0) << "n " << n;
    EXPECT_TRUE(probe.fPoints.empty()) << "n " << n;
  }
}

TEST(IntegratorTest, GammaLogarithmMatchesKnownValues) {
  struct Case {
    double x;
    double expected;
    // An absolute bound, because ln Gamma is 0 at x = 1 and x = 2, where a relative one would
    // allow no error. The row for 10 scales its bound by the value, about 12.8.
    double tolerance;
  };
  const double pi = ZqPhysicalConstants::kPi;
  const Case cases[] = {
      {0.5, std::log(std::sqrt(pi)), 1e-11},
      {1.0, 0.0, 1e-10},
      {2.0, 0.0, 1e-10},
      {10.0, std::log(362880.0), 1e-9 * std::log(362880.0)}, // ln 9!
      {60.0, std::lgamma(60.0), 1e-10},
  };
  const Integrator integrator;
  for (const Case& c : cases) {
    EXPECT_NEAR(integrator.GammaLogarithm(c.x), c.expected, c.tolerance) << "x " << c.x;
  }
}

} // namespace
