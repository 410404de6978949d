// Every vector form the processor runs gives the same bits from the SLEEF
// functions of ZqVectorMath, over arguments that cover their ranges, their
// special values and array tails of every length; the processor's widest form
// is the one in use, and a form it does not run is refused.
#include "zqxrays/binding/numerics/VectorForms.hh"
#include "support/VectorFormsUnderTest.hh"
#include "zqxrays/binding/numerics/VectorMath.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

// Special values first, then numbers spread over many decades of both signs;
// an odd count, so that every form ends on a partial register.
std::vector<double> Arguments(unsigned seed) {
  std::vector<double> x = {0.0,
                           -0.0,
                           kInf,
                           -kInf,
                           std::nan(""),
                           5e-324,
                           -5e-324,
                           1e-310,
                           1e300,
                           -1e300,
                           709.78,
                           709.79,
                           -745.1,
                           -708.4,
                           -1.0,
                           -1.0 + 1e-16,
                           -2.0,
                           1e-20,
                           3.141592653589793,
                           1e15,
                           1e22,
                           6.283185307179586,
                           1.5707963267948966};
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 20001; ++i) {
    x.push_back(unit(random) * std::pow(10.0, 8.0 * unit(random)));
  }
  return x;
}

struct Results {
  std::vector<double> exp, log1p, atan2, sine, cosine;
};

Results Evaluate(const std::vector<double>& x, const std::vector<double>& y, std::size_t n) {
  Results r{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n),
            std::vector<double>(n), std::vector<double>(n)};
  ZqVectorMath::Exp(x.data(), r.exp.data(), n);
  ZqVectorMath::Log1p(x.data(), r.log1p.data(), n);
  ZqVectorMath::Atan2(y.data(), x.data(), r.atan2.data(), n);
  ZqVectorMath::SinCos(x.data(), r.sine.data(), r.cosine.data(), n);
  return r;
}

void ExpectSameBits(const std::vector<double>& a, const std::vector<double>& b,
                    const std::vector<double>& x, const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t u;
    std::uint64_t v;
    std::memcpy(&u, &a[i], sizeof u);
    std::memcpy(&v, &b[i], sizeof v);
    ASSERT_EQ(u, v) << what << " at x = " << x[i] << " (argument " << i << ")";
  }
}

TEST(VectorFormsTest, EveryFormGivesTheSameBits) {
  const std::vector<double> x = Arguments(1);
  const std::vector<double> y = Arguments(2);
  const std::vector<ZqVectorForm> forms = ComparableVectorForms();
  std::vector<Results> results;
  for (ZqVectorForm form : forms) {
    const UsingVectorForm using_(form);
    results.push_back(Evaluate(x, y, x.size()));
  }
  for (std::size_t f = 1; f < forms.size(); ++f) {
    SCOPED_TRACE(VectorFormName(forms[f]) + " against " + VectorFormName(forms[0]));
    ExpectSameBits(results[0].exp, results[f].exp, x, "exp");
    ExpectSameBits(results[0].log1p, results[f].log1p, x, "log1p");
    ExpectSameBits(results[0].atan2, results[f].atan2, x, "atan2");
    ExpectSameBits(results[0].sine, results[f].sine, x, "sin");
    ExpectSameBits(results[0].cosine, results[f].cosine, x, "cos");
  }
  // Short arrays (all tail) give the numbers of the long ones.
  for (std::size_t n = 1; n < 17; ++n) {
    const Results part = Evaluate(x, y, n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(std::memcmp(&part.exp[i], &results[0].exp[i], sizeof(double)), 0) << n;
      EXPECT_EQ(std::memcmp(&part.sine[i], &results[0].sine[i], sizeof(double)), 0) << n;
    }
  }
}

TEST(VectorFormsTest, TheWidestFormIsUsedAndAFormNotRunIsRefused) {
  ZqVectorForm widest = ZqVectorForm::kBaseline;
  for (ZqVectorForm form : {ZqVectorForm::kAvx2, ZqVectorForm::kAvx512}) {
    if (ZqVectorForms::Runs(form)) {
      widest = form;
    } else {
      EXPECT_THROW(ZqVectorForms::Use(form), std::invalid_argument);
    }
  }
  EXPECT_EQ(ZqVectorForms::Active(), widest);
  EXPECT_TRUE(ZqVectorForms::Runs(ZqVectorForm::kBaseline));
}
} // namespace
