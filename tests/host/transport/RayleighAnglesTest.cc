// Rayleigh scattering angles of X-ray photons in carbon and lead from 20 to
// 800 keV against xraylib's differential cross section DCS_Rayl(Z, E, theta)
// integrated over the solid angle here, in theta: the mean cosine and a
// chi-square over 20 bins of equal probability. At hundreds of keV the form
// factor holds the photons within a few degrees of their direction, where a
// rejection from uniform cosines gives up.
#include "zqxrays/host/transport/RayleighAngles.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/host/transport/XrayCrossSections.hh"

#include <CLHEP/Random/Random.h>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// The reference distribution of theta at one energy: its cumulative
// probability on a grid of ln theta (trapezoids of DCS_Rayl 2 pi sin theta).
struct Reference {
  std::vector<double> theta;
  std::vector<double> cumulative; // normalised
  double meanCosine = 0.0;

  Reference(int Z, double keV) {
    const int n = 200000;
    const double low = std::log(1.0e-7);
    const double h = (std::log(kPi) - low) / n;
    double previous = 0.0;
    double total = 0.0;
    double cosineSum = 0.0;
    double previousCosine = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double t = std::exp(low + i * h);
      // d Omega = 2 pi sin(theta) theta d(ln theta)
      const double density = DCS_Rayl(Z, keV, t, nullptr) * 2.0 * kPi * std::sin(t) * t;
      if (i > 0) {
        total += 0.5 * (density + previous) * h;
        cosineSum += 0.5 * (density * std::cos(t) + previous * previousCosine) * h;
      }
      theta.push_back(t);
      cumulative.push_back(total);
      previous = density;
      previousCosine = std::cos(t);
    }
    for (double& c : cumulative) {
      c /= total;
    }
    meanCosine = cosineSum / total;
  }
  // The theta below which a share p of the photons scatter.
  double Quantile(double p) const {
    const std::size_t i =
        std::lower_bound(cumulative.begin(), cumulative.end(), p) - cumulative.begin();
    if (i == 0) {
      return theta.front();
    }
    const double w = (p - cumulative[i - 1]) / (cumulative[i] - cumulative[i - 1]);
    return theta[i - 1] + w * (theta[i] - theta[i - 1]);
  }
};

} // namespace

TEST(RayleighAnglesTest, AnglesFollowXraylibsDifferentialCrossSection) {
  CLHEP::HepRandom::setTheSeed(2718);
  const int bins = 20;
  const int n = 20000;
  const double chiSquareLimit = 43.8; // 99.9 % quantile of chi-square with 19 degrees of freedom
  for (const char* symbol : {"C", "Pb"}) {
    const std::string name = std::string("RayleighAnglesTest ") + symbol;
    const ZqMaterial* material = ZqMaterial::GetMaterial(name, false);
    if (material == nullptr) {
      material = ZqMaterial::BuildElementary(name, symbol, 0.0, kStateSolid);
    }
    const ZqXrayCrossSections data(*material);
    const int Z = data.GetZ(0);
    for (const double keV : {20.0, 100.0, 300.0, 500.0, 800.0}) {
      SCOPED_TRACE(std::string(symbol) + " " + std::to_string(keV) + " keV");
      const Reference reference(Z, keV);
      std::vector<double> edges; // cosines, falling
      for (int k = 1; k < bins; ++k) {
        edges.push_back(std::cos(reference.Quantile(static_cast<double>(k) / bins)));
      }
      std::vector<int> counts(bins, 0);
      double sum = 0.0;
      double squares = 0.0;
      for (int i = 0; i < n; ++i) {
        const double cosine = data.SampleCosine(ZqXrayCrossSections::kRayleigh, 0, keV * 1.0e-3);
        sum += cosine;
        squares += cosine * cosine;
        const auto bin = std::upper_bound(edges.begin(), edges.end(), cosine,
                                          [](double c, double edge) { return c > edge; }) -
                         edges.begin();
        ++counts[static_cast<std::size_t>(bin)];
      }
      double chiSquare = 0.0;
      const double expected = static_cast<double>(n) / bins;
      for (const int count : counts) {
        chiSquare += (count - expected) * (count - expected) / expected;
      }
      const double mean = sum / n;
      const double error = std::sqrt((squares / n - mean * mean) / n);
      EXPECT_NEAR(mean, reference.meanCosine, 4.0 * error + 1e-4);
      EXPECT_LT(chiSquare, chiSquareLimit);
    }
  }
}
