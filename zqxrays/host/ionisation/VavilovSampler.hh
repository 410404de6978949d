// The energy lost in a step by collisions with free electrons whose spectrum is
//   dN/dE = xi (1 - beta^2 E / tmax) / E^2,   0 < E <= cut <= tmax,
// about a given mean (the Bethe mean, restricted to the cut): Vavilov's
// distribution, for kappa = xi / cut from kVavilovKappa to kGaussKappa, and
// Bohr's Gaussian of variance xi cut (1 - beta^2 cut / (2 tmax)) above, where
// the collisions are so many that the sum has no tail.
//
// Vavilov's loss is drawn as the collisions themselves: those above eps0 (about
// kHardCollisions of them on average, eps0 = xi / kHardCollisions at small
// kappa) one by one, Poisson in number, each from the spectrum by inversion
// of 1/E and kept with probability 1 - beta^2 E / tmax; the many below eps0 as
// a Gaussian of their variance xi eps0 (1 - beta^2 eps0 / (2 tmax)), whose
// skewness is below 0.05 for every kappa of the range. The drawn sum is
// placed about the mean: mean + (hard sum - its expectation) + soft Gaussian.
// Losses are clamped at 0.
#pragma once

namespace CLHEP {
class HepRandomEngine;
}

class ZqVavilovSampler {
public:
  static constexpr double kVavilovKappa = 0.01; // below: the Landau limit
  static constexpr double kGaussKappa = 10.0;   // above: Bohr's Gaussian
  static constexpr double kHardCollisions = 100.0;

  struct Step {
    double mean = 0.0;        // MeV: mean loss of the step
    double xi = 0.0;          // MeV
    double cut = 0.0;         // MeV: largest transfer
    double tmax = 0.0;        // MeV: kinematic limit (>= cut)
    double betaSquared = 0.0; // 0 leaves out the spin-0 factor
  };

  static double Kappa(const Step& step) { return step.xi / step.cut; }
  // Bohr's variance of the restricted spectrum (MeV^2).
  static double Variance(const Step& step);

  // A loss (MeV, at least 0) from Vavilov's distribution (kappa up to
  // kGaussKappa) or Bohr's Gaussian (above).
  double operator()(const Step& step, CLHEP::HepRandomEngine& engine) const;
};
