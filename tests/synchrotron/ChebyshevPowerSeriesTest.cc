// Chebyshev series through their power-basis forms: the conversion against an
// exact conversion done here another way, and the evaluation, alone and inside
// the inverse synchrotron spectrum, against the Clenshaw recurrence.
#include "zqxrays/synchrotron/ChebyshevPowerSeries.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {
using Fit = ZqSynchrotronRadiation::SpectrumFit;
constexpr std::size_t kTerms = 28;

// Clenshaw sum of c[0] / 2 + sum_k c[k] T_k(t): the evaluation the power forms replace.
double Clenshaw(const std::array<double, kTerms>& c, double t) {
  double b1 = 0.0;
  double b2 = 0.0;
  for (std::size_t k = kTerms - 1; k >= 1; --k) {
    const double b0 = 2.0 * t * b1 - b2 + c[k];
    b2 = b1;
    b1 = b0;
  }
  return t * b1 - b2 + 0.5 * c[0];
}

// The exact power coefficients by the Clenshaw recurrence run on polynomials,
// in integers of 2^-106 (every coefficient of the fits is such a multiple),
// each rounded once to the nearest double.
std::array<double, kTerms> ExactPower(const std::array<double, kTerms>& c) {
  __extension__ typedef __int128 Fixed;
  using Polynomial = std::array<Fixed, kTerms + 1>;
  const auto fixed = [](double v) { return static_cast<Fixed>(std::ldexp(v, 106)); };
  Polynomial b1{};
  Polynomial b2{};
  for (std::size_t k = kTerms - 1; k >= 1; --k) {
    Polynomial b0{};
    for (std::size_t i = 0; i < kTerms; ++i) {
      b0[i + 1] += 2 * b1[i];
      b0[i] -= b2[i];
    }
    b0[0] += fixed(c[k]);
    b2 = b1;
    b1 = b0;
  }
  std::array<double, kTerms> power{};
  for (std::size_t i = 0; i < kTerms; ++i) {
    const Fixed sum = (i > 0 ? b1[i - 1] : 0) - b2[i] + (i == 0 ? fixed(0.5 * c[0]) : 0);
    power[i] = std::ldexp(static_cast<double>(sum), -106);
  }
  return power;
}

double Relative(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

// InvSynFracInt as it was evaluated before, with Clenshaw sums.
double ClenshawInverse(double x) {
  const auto& fits = ZqSynchrotronRadiation::SpectrumFits();
  if (x < 0.7) {
    return x * x * x * Clenshaw(fits[0].Chebyshev(), (2.0 * x - 0.7) / 0.7);
  }
  if (x < 0.9132260271183847) {
    return Clenshaw(fits[1].Chebyshev(), (2.0 * x - 0.7 - 0.9132260271183847) / 0.2132260271183848);
  }
  const double y = std::min(-std::log(1.0 - x), 33.12293696616304);
  if (x < 0.9999158637) {
    return y * Clenshaw(fits[2].Chebyshev(),
                        (2.0 * y - 2.4444485538746026 - 9.383072860890948) / 6.938624307016346);
  }
  return y * Clenshaw(fits[3].Chebyshev(),
                      (2.0 * y - 9.383072860890948 - 33.12293696616304) / 23.73986410527209);
}
} // namespace

TEST(ChebyshevPowerSeriesTest, PowerFormIsTheExactConversionRoundedOnce) {
  // 1 + T_2 = 2 t^2, and T_3 / 2 + T_1 / 2 = 2 t^3 - t.
  constexpr ZqChebyshevPowerSeries<3> square({2.0, 0.0, 1.0});
  EXPECT_EQ(square.Power(), (std::array<double, 3>{0.0, 0.0, 2.0}));
  constexpr ZqChebyshevPowerSeries<4> cubic({0.0, 0.5, 0.0, 0.5});
  EXPECT_EQ(cubic.Power(), (std::array<double, 4>{0.0, -1.0, 0.0, 2.0}));
  for (std::size_t range = 0; range < 4; ++range) {
    const Fit& fit = ZqSynchrotronRadiation::SpectrumFits()[range];
    EXPECT_EQ(fit.Power(), ExactPower(fit.Chebyshev())) << "fit " << range + 1;
  }
  // The source coefficients are kept as given: the fits start and end with them.
  EXPECT_EQ(ZqSynchrotronRadiation::SpectrumFits()[0].Chebyshev()[0], 1.2237166567604647);
  EXPECT_EQ(ZqSynchrotronRadiation::SpectrumFits()[2].Chebyshev()[27], -1.0045789665343691e-16);
  EXPECT_EQ(ZqSynchrotronRadiation::SpectrumFits()[3].Chebyshev()[27], 0.0);
}

TEST(ChebyshevPowerSeriesTest, EstrinEvaluationEqualsClenshawOnADenseGridAndTheEnds) {
  constexpr int kPoints = 40000;
  for (std::size_t range = 0; range < 4; ++range) {
    const Fit& fit = ZqSynchrotronRadiation::SpectrumFits()[range];
    std::vector<double> ts{-1.0, std::nextafter(-1.0, 0.0), 0.0, std::nextafter(1.0, 0.0), 1.0};
    for (int i = 0; i <= kPoints; ++i) {
      ts.push_back(-1.0 + 2.0 * i / kPoints);
    }
    double worst = 0.0;
    for (double t : ts) {
      worst = std::max(worst, Relative(fit(t), Clenshaw(fit.Chebyshev(), t)));
    }
    EXPECT_LE(worst, 1e-15) << "fit " << range + 1;
  }
}

TEST(ChebyshevPowerSeriesTest, InverseSpectrumEqualsItsClenshawEvaluationOverTheWholeRange) {
  // The ends of every range, from both sides, and the end of the last fit.
  std::vector<double> xs;
  for (double edge : {0.7, 0.9132260271183847, 0.9999158637}) {
    xs.insert(xs.end(), {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 1.0)});
  }
  xs.insert(xs.end(), {1e-100, 1.0 - 4e-15, std::nextafter(1.0, 0.0), 1.0});
  // Dense in x on the first two ranges, in y = -ln(1 - x) on the last two.
  constexpr int kPoints = 20000;
  for (int i = 1; i < kPoints; ++i) {
    const double share = static_cast<double>(i) / kPoints;
    xs.push_back(0.7 * share);
    xs.push_back(0.7 + (0.9132260271183847 - 0.7) * share);
    xs.push_back(
        -std::expm1(-(2.4444485538746026 + (9.383072860890948 - 2.4444485538746026) * share)));
    xs.push_back(
        -std::expm1(-(9.383072860890948 + (33.12293696616304 - 9.383072860890948) * share)));
  }
  double worst = 0.0;
  for (double x : xs) {
    worst = std::max(worst, Relative(ZqSynchrotronRadiation::InvSynFracInt(x), ClenshawInverse(x)));
  }
  EXPECT_LE(worst, 1e-15);
  EXPECT_EQ(ZqSynchrotronRadiation::InvSynFracInt(0.0), 0.0);
}
