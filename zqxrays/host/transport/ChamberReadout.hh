// The charge a gas chamber reads out for the energy deposited in it: the
// deposit E makes N electron-ion pairs, of mean E / W and variance F E / W
// (W the mean energy per pair, F the Fano factor), each electron is multiplied
// by a gain drawn from the Polya distribution of mean G and parameter theta
// (a gamma distribution of shape 1 + theta, relative variance
// b = 1 / (1 + theta)), and Gaussian electronic noise of sigma `noise`
// electrons is added. So the charge's relative variance is (F + b) / N plus
// the noise's. With gain 1 and no theta the electrons are counted as they are
// (no multiplication, b = 0).
//
// The pairs are drawn as Binomial(n, 1 - F) with n (1 - F) = E / W (n rounded
// at random to an integer, which adds at most (1 - F)^2 / 4 to the variance),
// F = 1 as Poisson; the sum of N Polya gains is one gamma draw of shape
// N (1 + theta). Immutable after construction; the engine is the caller's.
#pragma once

#include <optional>
#include <string>

namespace CLHEP {
class HepRandomEngine;
}
class ZqMaterial;

class ZqChamberReadout {
public:
  struct Settings {
    double w = 0.0;              // MeV per pair
    double fano = 0.0;           // 0 to 1
    double gain = 1.0;           // mean multiplication, above 0
    std::optional<double> theta; // Polya parameter, above 0; none: no gain fluctuation
    double noise = 0.0;          // electrons, 0 or more
  };
  // W (MeV) and Fano factor of the pure noble gases He, Ne, Ar, Kr and Xe:
  // W of fast electrons from ICRU Report 31 (1979), "Average energy required
  // to produce an ion pair"; F 0.17 for argon and xenon, the typical measured
  // value in proportional counters. None for other materials.
  struct GasDefaults {
    double w;
    std::optional<double> fano;
  };
  static std::optional<GasDefaults> NobleGasDefaults(const ZqMaterial& material);

  // Throws std::invalid_argument naming the setting ("w_eV", "fano", "gain",
  // "polya_theta", "noise_electrons") that is out of range.
  explicit ZqChamberReadout(const Settings& settings);

  // The charge (electrons) of a deposit (MeV).
  double operator()(double deposit, CLHEP::HepRandomEngine& engine) const;
  // A charge's energy at the mean gain (MeV): charge W / G.
  double EnergyEquivalent(double charge) const { return charge * fSettings.w / fSettings.gain; }

private:
  Settings fSettings;
};
