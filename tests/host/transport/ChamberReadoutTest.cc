// The chamber's charge for monoenergetic deposits: its mean is G E / W and
// its relative variance (F + b) / N with N = E / W and the Polya term
// b = 1 / (1 + theta), plus (noise / G N)^2 with electronic noise; the
// settings out of range are refused by name.
#include "zqxrays/host/transport/ChamberReadout.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

TEST(ChamberReadoutTest, RelativeVarianceIsFanoPlusPolyaOverPairs) {
  struct Case {
    double fano, theta, noise, keV;
  };
  for (const Case c : {Case{0.17, 0.5, 0.0, 5.9}, Case{0.17, 2.0, 0.0, 5.9},
                       Case{1.0, 0.5, 0.0, 1.0}, Case{0.0, 1.0, 2000.0, 20.0}}) {
    SCOPED_TRACE("F " + std::to_string(c.fano) + " theta " + std::to_string(c.theta));
    ZqChamberReadout::Settings settings;
    settings.w = 26e-6;
    settings.fano = c.fano;
    settings.gain = 4000.0;
    settings.theta = c.theta;
    settings.noise = c.noise;
    const ZqChamberReadout readout(settings);
    CLHEP::MTwistEngine engine(3);
    const int n = 40000;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < n; ++i) {
      const double q = readout(c.keV * 1e-3, engine);
      sum += q;
      squares += q * q;
    }
    const double pairs = c.keV * 1e-3 / settings.w;
    const double mean = sum / n;
    const double relative = (squares / n - mean * mean) / (mean * mean);
    const double noise = c.noise / (settings.gain * pairs);
    const double expected = (c.fano + 1.0 / (1.0 + c.theta)) / pairs + noise * noise;
    EXPECT_NEAR(mean, settings.gain * pairs, 5.0 * std::sqrt(expected / n) * mean);
    EXPECT_NEAR(relative, expected, 4.0 * std::sqrt(2.0 / n) * expected);
    EXPECT_NEAR(readout.EnergyEquivalent(mean), c.keV * 1e-3, 0.01 * c.keV * 1e-3);
  }
}

TEST(ChamberReadoutTest, SettingsOutOfRangeAreRefusedByName) {
  auto refused = [](auto change) {
    ZqChamberReadout::Settings settings;
    settings.w = 26e-6;
    settings.fano = 0.17;
    settings.gain = 100.0;
    settings.theta = 0.5;
    change(settings);
    try {
      ZqChamberReadout readout(settings);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what()).substr(0, std::string(e.what()).find(':'));
    }
    return std::string("accepted");
  };
  EXPECT_EQ(refused([](auto& s) { s.w = 0.0; }), "w_eV");
  EXPECT_EQ(refused([](auto& s) { s.fano = 1.01; }), "fano");
  EXPECT_EQ(refused([](auto& s) { s.gain = -1.0; }), "gain");
  EXPECT_EQ(refused([](auto& s) { s.theta = 0.0; }), "polya_theta");
  EXPECT_EQ(refused([](auto& s) { s.noise = -1.0; }), "noise_electrons");
  EXPECT_EQ(refused([](auto&) {}), "accepted");
}
