#include "zqxrays/binding/numerics/SinCosTurn.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {
// The sine and cosine of 2 pi u in long double: u is reduced exactly to the
// nearest quarter turn, so the zeros at u = 0, 1/4, ... stay exact and small
// results near them keep their relative precision.
struct Reference {
  long double s;
  long double c;
};

Reference Turn(double u) {
  const long double twoPi = 6.283185307179586476925286766559005768L;
  const long double quarter = std::nearbyint(4.0L * u);
  const long double angle = twoPi * (u - quarter / 4);
  const long double s = std::sin(angle);
  const long double c = std::cos(angle);
  switch (static_cast<int>(quarter) & 3) {
  case 0:
    return {s, c};
  case 1:
    return {c, -s};
  case 2:
    return {-s, -c};
  default:
    return {-c, s};
  }
}

// Distance from the correctly rounded value, in its units in the last place.
double Ulps(double value, long double exact) {
  const double rounded = static_cast<double>(exact);
  if (rounded == 0.0) {
    return value == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
  }
  const double magnitude = std::fabs(rounded);
  const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
  return static_cast<double>(std::fabs(value - exact) / ulp);
}

std::vector<double> Turns() {
  std::vector<double> turns;
  // Each eighth of a turn (the quadrant boundaries and the middles between
  // them), with its neighbours on both sides, and the largest u below 1.
  for (int k = 0; k < 8; ++k) {
    const double eighth = k / 8.0;
    turns.insert(turns.end(), {eighth, std::nextafter(eighth, 1.0)});
    if (k > 0) {
      turns.push_back(std::nextafter(eighth, 0.0));
    }
  }
  turns.push_back(std::nextafter(1.0, 0.0));
  turns.push_back(std::numeric_limits<double>::denorm_min());
  std::mt19937_64 engine(15);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int i = 0; i < 1000000; ++i) {
    turns.push_back(uniform(engine));
  }
  return turns;
}
} // namespace

TEST(SinCosTurnTest, WithinTwoUlpOfTheCorrectlyRoundedSineAndCosine) {
  double worstSin = 0.0;
  double worstCos = 0.0;
  for (const double u : Turns()) {
    double s;
    double c;
    ZqSinCosTurn(u, s, c);
    const Reference exact = Turn(u);
    const double sinError = Ulps(s, exact.s);
    const double cosError = Ulps(c, exact.c);
    ASSERT_LE(sinError, 2.0) << "sin at u = " << u;
    ASSERT_LE(cosError, 2.0) << "cos at u = " << u;
    worstSin = std::max(worstSin, sinError);
    worstCos = std::max(worstCos, cosError);
  }
  RecordProperty("worst_sin_ulp", std::to_string(worstSin));
  RecordProperty("worst_cos_ulp", std::to_string(worstCos));
}

// Against the library's functions of the rounded angle 2 pi u: the two agree
// within a few units of 2^-53, the rounding of the angle itself (which, near
// the zeros, is all the standard path can resolve).
TEST(SinCosTurnTest, AgreesWithStandardFunctionsOfTheRoundedAngle) {
  const double tolerance = 4.0 * std::numeric_limits<double>::epsilon();
  for (const double u : Turns()) {
    double s;
    double c;
    ZqSinCosTurn(u, s, c);
    const double angle = ZqPhysicalConstants::kTwoPi * u;
    ASSERT_NEAR(s, std::sin(angle), tolerance) << u;
    ASSERT_NEAR(c, std::cos(angle), tolerance) << u;
  }
}
