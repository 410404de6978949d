// Rayleigh scattering of optical photons: the scattering angle of unpolarised
// light against (1 + cos^2 theta) and, for linearly polarised light, the angle
// to the polarisation against the dipole's sin^2, both by chi-square; the
// scattered polarisation transverse and unit; and aerogel's scattering length
// lambda^4 / C from its clarity coefficient.
#include "zqxrays/host/transport/OpticalRayleigh.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using CLHEP::Hep3Vector;

namespace {

// Chi-square of counts in `bins` equal bins of a cosine on [-1, 1] against
// the distribution function F.
double ChiSquare(const std::vector<double>& cosines, int bins,
                 const std::function<double(double)>& cdf) {
  std::vector<double> counts(bins, 0.0);
  for (double c : cosines) {
    counts[std::min(bins - 1, static_cast<int>((c + 1.0) / 2.0 * bins))] += 1.0;
  }
  double chi2 = 0.0;
  for (int b = 0; b < bins; ++b) {
    const double lo = -1.0 + 2.0 * b / bins;
    const double hi = -1.0 + 2.0 * (b + 1) / bins;
    const double expected = cosines.size() * (cdf(hi) - cdf(lo));
    chi2 += std::pow(counts[b] - expected, 2) / expected;
  }
  return chi2;
}

} // namespace

TEST(OpticalRayleighTest, AnglesFollowTheDipoleDistribution) {
  CLHEP::MTwistEngine engine(1234);
  const ZqOpticalRayleigh scatter;
  const Hep3Vector k(0, 0, 1);
  const int n = 60000;
  std::vector<double> toDirection;    // unpolarised light: cos of the scattering angle
  std::vector<double> toPolarisation; // light polarised along x: cos of the angle to x
  for (int i = 0; i < n; ++i) {
    const double phi = 2.0 * M_PI * engine.flat();
    const Hep3Vector random(std::cos(phi), std::sin(phi), 0.0);
    const ZqOpticalRayleigh::Scattered a = scatter(random, engine);
    toDirection.push_back(a.direction.dot(k));
    const ZqOpticalRayleigh::Scattered b = scatter({1, 0, 0}, engine);
    toPolarisation.push_back(b.direction.x());
    for (const auto* s : {&a, &b}) {
      ASSERT_NEAR(s->direction.mag(), 1.0, 1e-12);
      ASSERT_NEAR(s->polarization.mag(), 1.0, 1e-12);
      ASSERT_NEAR(s->polarization.dot(s->direction), 0.0, 1e-12);
    }
    // The scattered field is the incident one less its part along k'.
    ASSERT_GE(b.polarization.x(), 0.0);
  }
  // 20 bins, 19 degrees of freedom: 43.8 is the 0.001 upper quantile.
  const double chi2Unpolarised =
      ChiSquare(toDirection, 20, [](double c) { return (3.0 * c + c * c * c + 4.0) / 8.0; });
  const double chi2Polarised =
      ChiSquare(toPolarisation, 20, [](double c) { return (3.0 * c - c * c * c + 2.0) / 4.0; });
  EXPECT_LT(chi2Unpolarised, 43.8);
  EXPECT_LT(chi2Polarised, 43.8);
}

// hc = 1239.84198 eV nm (CODATA 2006; the library's hbar c agrees to 1e-7); a clarity of 0.005
// um^4/cm gives at 400 nm 0.4^4 / 0.005 cm.
TEST(OpticalRayleighTest, AerogelLengthGrowsAsTheFourthPowerOfTheWavelength) {
  const double eV = 1.0e-6;
  const double e400 = 1239.84198 / 400.0 * eV;
  EXPECT_NEAR(ZqAerogelRayleighLength(0.005, e400), 51.2, 51.2 * 1e-6);
  EXPECT_NEAR(ZqAerogelRayleighLength(0.005, 2.0 * e400) * 16.0,
              ZqAerogelRayleighLength(0.005, e400), 1e-9 * 51.2);
  EXPECT_NEAR(ZqAerogelRayleighLength(0.010, e400), 25.6, 25.6 * 1e-6);
}
