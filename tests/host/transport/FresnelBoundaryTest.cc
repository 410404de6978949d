// Reflection and refraction of a polarised photon at a smooth interface:
// reflectances sampled photon by photon against the angle forms of Fresnel's
// equations, R_s = sin^2(i - t) / sin^2(i + t) and
// R_p = tan^2(i - t) / tan^2(i + t) (Born and Wolf, Principles of Optics,
// section 1.5.3), ((n1 - n2) / (n1 + n2))^2 at normal incidence, zero for p
// light at Brewster's angle and one beyond the critical angle; and the
// directions of Snell's law with the polarisation carried along.
#include "zqxrays/host/transport/FresnelBoundary.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <gtest/gtest.h>

#include <cmath>

using CLHEP::Hep3Vector;

namespace {

constexpr double kDeg = M_PI / 180.0;

// The unit direction at incidence angle i in the x-z plane turned by
// `azimuth` about the normal z, and the unit vectors of s and of its p.
struct Incidence {
  Incidence(double i, double azimuth) {
    k = Hep3Vector(std::sin(i) * std::cos(azimuth), std::sin(i) * std::sin(azimuth), std::cos(i));
    s = Hep3Vector(-std::sin(azimuth), std::cos(azimuth), 0.0);
    p = k.cross(s).unit();
  }
  Hep3Vector k, s, p;
};

double AngleFormReflectance(double n1, double n2, double i, double polarisationAngle) {
  if (i == 0.0) {
    const double r = (n1 - n2) / (n1 + n2);
    return r * r;
  }
  const double sinT = n1 / n2 * std::sin(i);
  if (sinT >= 1.0) {
    return 1.0;
  }
  const double t = std::asin(sinT);
  const double rs = std::pow(std::sin(i - t) / std::sin(i + t), 2);
  const double rp = std::pow(std::tan(i - t) / std::tan(i + t), 2);
  const double c = std::cos(polarisationAngle);
  return c * c * rs + (1.0 - c * c) * rp;
}

} // namespace

TEST(FresnelBoundaryTest, ReflectedFractionsFollowFresnelForEachPolarisation) {
  struct Case {
    const char* what;
    double n1, n2, incidence, polarisation; // angles in degrees; polarisation from s
    double exact;                           // -1: the angle form
  };
  const double brewster = std::atan(1.5) / kDeg;
  const Case cases[] = {
      {"normal incidence into glass", 1.0, 1.5, 0.0, 0.0, 0.04},
      {"normal incidence out of glass", 1.5, 1.0, 0.0, 90.0, 0.04},
      {"45 degrees, s", 1.0, 1.5, 45.0, 0.0, -1},
      {"45 degrees, p", 1.0, 1.5, 45.0, 90.0, -1},
      {"45 degrees, mixed", 1.0, 1.5, 45.0, 30.0, -1},
      {"inside glass below the critical angle, s", 1.5, 1.0, 30.0, 0.0, -1},
      {"inside glass below the critical angle, p", 1.5, 1.0, 30.0, 90.0, -1},
      {"Brewster's angle, p", 1.0, 1.5, brewster, 90.0, 0.0},
      {"Brewster's angle, s", 1.0, 1.5, brewster, 0.0, -1},
      {"beyond the critical angle, s", 1.5, 1.0, 45.0, 0.0, 1.0},
      {"beyond the critical angle, p", 1.5, 1.0, 60.0, 90.0, 1.0},
  };
  CLHEP::MTwistEngine engine(31415);
  const int n = 40000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Incidence in(c.incidence * kDeg, 0.7);
    const Hep3Vector e =
        std::cos(c.polarisation * kDeg) * in.s + std::sin(c.polarisation * kDeg) * in.p;
    const ZqFresnelBoundary boundary(c.n1, c.n2);
    int reflected = 0;
    for (int i = 0; i < n; ++i) {
      reflected += boundary(in.k, e, {0, 0, 1}, engine).reflected;
    }
    const double expected = c.exact >= 0.0 ? c.exact
                                           : AngleFormReflectance(c.n1, c.n2, c.incidence * kDeg,
                                                                  c.polarisation * kDeg);
    if (expected == 0.0 || expected == 1.0) {
      EXPECT_EQ(reflected, expected * n);
    } else {
      EXPECT_NEAR(reflected, n * expected, 4.0 * std::sqrt(n * expected * (1.0 - expected)));
    }
  }
}

TEST(FresnelBoundaryTest, DirectionsFollowSnellAndPolarisationsStayTransverse) {
  struct Case {
    double n1, n2, incidence, azimuth, polarisation; // degrees
  };
  const Case cases[] = {{1.0, 1.5, 0.0, 0.0, 20.0},    {1.0, 1.5, 37.0, 10.0, 0.0},
                        {1.0, 1.5, 37.0, 10.0, 90.0},  {1.0, 1.5, 80.0, 200.0, 45.0},
                        {1.5, 1.0, 20.0, 300.0, 60.0}, {1.05, 1.0003, 17.7, 123.0, 33.0},
                        {1.5, 1.0, 60.0, 45.0, 30.0}};
  CLHEP::MTwistEngine engine(2718);
  const Hep3Vector normal(0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.incidence);
    SCOPED_TRACE(c.n1);
    const Incidence in(c.incidence * kDeg, c.azimuth * kDeg);
    const Hep3Vector e =
        std::cos(c.polarisation * kDeg) * in.s + std::sin(c.polarisation * kDeg) * in.p;
    const ZqFresnelBoundary boundary(c.n1, c.n2);
    bool sawReflection = false;
    bool sawTransmission = false;
    for (int i = 0; i < 200 && !(sawReflection && sawTransmission); ++i) {
      const ZqFresnelBoundary::Outcome out = boundary(in.k, e, normal, engine);
      const Hep3Vector& k = out.direction;
      EXPECT_NEAR(k.mag(), 1.0, 1e-12);
      EXPECT_NEAR(out.polarization.mag(), 1.0, 1e-12);
      EXPECT_NEAR(out.polarization.dot(k), 0.0, 1e-12);
      // In the plane of incidence: no component along s.
      EXPECT_NEAR(k.dot(in.s), 0.0, 1e-12);
      if (out.reflected) {
        sawReflection = true;
        EXPECT_NEAR(k.z(), -in.k.z(), 1e-12);
        EXPECT_NEAR(k.x(), in.k.x(), 1e-12);
        EXPECT_NEAR(k.y(), in.k.y(), 1e-12);
      } else {
        sawTransmission = true;
        EXPECT_NEAR(c.n2 * k.perp(), c.n1 * in.k.perp(), 1e-12); // Snell
        EXPECT_GT(k.z(), 0.0);
      }
      // s and p light stay s and p light.
      if (c.polarisation == 0.0 && c.incidence > 0.0) {
        EXPECT_NEAR(std::abs(out.polarization.dot(in.s)), 1.0, 1e-12);
      }
      if (c.polarisation == 90.0) {
        EXPECT_NEAR(out.polarization.dot(in.s), 0.0, 1e-12);
      }
      if (c.incidence == 0.0) {
        EXPECT_NEAR(std::abs(out.polarization.dot(e)), 1.0, 1e-12);
      }
    }
    const bool total = c.n1 / c.n2 * std::sin(c.incidence * kDeg) >= 1.0;
    EXPECT_TRUE(sawReflection || !total);
    EXPECT_NE(sawTransmission, total);
  }
}
