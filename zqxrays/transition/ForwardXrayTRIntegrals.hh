// The closed forms of the single-interface photon density of forward X-ray
// transition radiation and its integrals, for a particle of Lorentz factor
// gamma crossing from a medium of squared plasma energy s1 (MeV^2) into one of
// s2, at photon energy E (MeV) and squared angle theta2 (rad^2):
//   density(E, theta2) = (theta2 / E) (1 / (1/gamma^2 + s1/E^2 + theta2)
//                                      - 1 / (1/gamma^2 + s2/E^2 + theta2))^2.
// Every form is written to keep its digits where the terms of the textbook
// antiderivatives cancel (relative error below 1e-13).
#pragma once

#include <cstddef>

class ZqForwardXrayTRIntegrals {
public:
  // s / E^2 + 1/gamma^2: the term of a medium of squared plasma energy s in the
  // density at photon energy E.
  static double AngleTerm(double s, double energy, double inverseGamma2);
  // The antiderivative over theta2 of the density at photon energy E, from the
  // two media's terms a1 and a2 (AngleTerm).
  static double AngleAntiderivative(double energy, double a1, double a2, double theta2);
  // The density integrated over theta2 in [theta2Low, theta2High] at photon
  // energy E, and the same from theta2 = 0.
  static double AngleCount(double energy, double inverseGamma2, double s1, double s2,
                           double theta2Low, double theta2High);
  static double AngleCountFromZero(double energy, double inverseGamma2, double s1, double s2,
                                   double theta2High);
  // AngleCountFromZero at `count` photon energies, with its arithmetic (the
  // same numbers) a vector register at a time around the logarithms.
  static void AngleCountsFromZero(const double* energies, double inverseGamma2, double s1,
                                  double s2, double theta2High, double* counts, std::size_t count);
  // (alpha - beta)^2 times the integral of t / ((t + alpha)^2 (t + beta)^2) over
  // [t0, t1] (0 <= t0 <= t1), for beta >= 0 and alpha = beta + delta, delta >= 0.
  static double PairIntegral(double t0, double t1, double beta, double delta);
  // The density integrated over photon energies in [energy1, energy2] at theta2.
  static double EnergyCount(double inverseGamma2, double s1, double s2, double energy1,
                            double energy2, double theta2);
  // EnergyCount at `count` squared angles, the same numbers.
  static void EnergyCounts(double inverseGamma2, double s1, double s2, double energy1,
                           double energy2, const double* theta2, double* counts, std::size_t count);
};
