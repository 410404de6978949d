// Tests of the complex layer factors shared by the radiators' stack models:
// the powers against the standard library and the gamma-distributed layer's
// limit of a regular layer.
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {
using ZqPhysicalConstants::kPi;

TEST(XTRLayerFactorsTest, PowersAgreeWithTheStandardLibrary) {
  const std::complex<double> z(0.7, -1.3);
  for (int n : {0, 1, 2, 5, 17, 100, -1, -3}) {
    const std::complex<double> expected = std::pow(z, static_cast<double>(n));
    EXPECT_NEAR(std::abs(ZqXTRLayerFactors::IntegerPower(z, n) - expected), 0.0,
                1e-12 * std::abs(expected))
        << "n = " << n;
  }
  for (double y : {-1000.0, -0.5, 0.3, 2.0}) {
    const std::complex<double> expected = std::pow(z, y);
    EXPECT_NEAR(std::abs(ZqXTRLayerFactors::ComplexPower(z, y) - expected), 0.0,
                1e-12 * std::abs(expected))
        << "y = " << y;
  }
  // A positive real base gives the real power exactly, without imaginary part.
  const std::complex<double> real = ZqXTRLayerFactors::ComplexPower({1.5, 0.0}, -2.5);
  EXPECT_EQ(real.real(), std::pow(1.5, -2.5));
  EXPECT_EQ(real.imag(), 0.0);
  // Principal branch on the negative real axis: (-1)^0.5 = i.
  const std::complex<double> root = ZqXTRLayerFactors::ComplexPower({-1.0, 0.0}, 0.5);
  EXPECT_NEAR(root.real(), 0.0, 1e-15);
  EXPECT_NEAR(root.imag(), 1.0, 1e-15);
}

TEST(XTRLayerFactorsTest, GammaFactorTendsToTheRegularFactor) {
  // Mean of exp(-t (mu/2 + i/Z)) over a gamma distribution of t: for a large
  // shape parameter the thickness is sharp and the factor becomes the regular one.
  const double t = 0.015, mu = 3.0, zone = 0.004;
  const std::complex<double> regular = ZqXTRLayerFactors::RegularLayerFactor(mu, t, t / zone);
  EXPECT_NEAR(std::abs(regular), std::exp(-0.5 * mu * t), 1e-15);
  EXPECT_NEAR(std::arg(regular), -std::remainder(t / zone, 2 * kPi), 1e-12);
  double previous = 1.0;
  for (double alpha : {10.0, 1e3, 1e5}) {
    const double gap = std::abs(ZqXTRLayerFactors::GammaLayerFactor(t, mu, zone, alpha) - regular);
    EXPECT_LT(gap, previous) << "alpha = " << alpha;
    previous = gap;
  }
  EXPECT_LT(previous, 1e-4);
}

} // namespace
