// Sine and cosine of a fraction of a full turn, 2 pi u for u in [0, 1): the
// azimuths of the optical photons. The turn is reduced exactly, to the nearest
// quarter n/4 and a remainder r = u - n/4 in [-1/8, 1/8] (exact: r = u for
// n = 0, otherwise u and n/4 are within a factor of two of each other), so only
// the short angle x = 2 pi r in [-pi/4, pi/4] goes into the polynomials, and
// the quadrant n mod 4 swaps and signs the two results without a branch.
// Within 2 ulp of the correctly rounded sine and cosine of 2 pi u.
#pragma once

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

namespace ZqSinCosTurnDetail {
// Minimax polynomials on [-pi/4, pi/4] of fdlibm's k_sin.c and k_cos.c
// (Sun Microsystems, 1993), relative error below 2^-58:
// sin x = x + x^3 (S1 + x^2 S2 + ... + x^10 S6),
// cos x = 1 - x^2/2 + x^4 (C1 + x^2 C2 + ... + x^10 C6).
inline constexpr double kS1 = -1.66666666666666324348e-01;
inline constexpr double kS2 = 8.33333333332248946124e-03;
inline constexpr double kS3 = -1.98412698298579493134e-04;
inline constexpr double kS4 = 2.75573137070700676789e-06;
inline constexpr double kS5 = -2.50507602534068634195e-08;
inline constexpr double kS6 = 1.58969099521155010221e-10;
inline constexpr double kC1 = 4.16666666666666019037e-02;
inline constexpr double kC2 = -1.38888888888741095749e-03;
inline constexpr double kC3 = 2.48015872894767294178e-05;
inline constexpr double kC4 = -2.75573143513906633035e-07;
inline constexpr double kC5 = 2.08757232129817482790e-09;
inline constexpr double kC6 = -1.13596475577881948265e-11;
} // namespace ZqSinCosTurnDetail

inline void ZqSinCosTurn(double u, double& s, double& c) {
  using namespace ZqSinCosTurnDetail;
  const int n = static_cast<int>(4.0 * u + 0.5); // nearest quarter, 0 to 4
  const double r = u - 0.25 * n;                 // exact
  const double x = ZqPhysicalConstants::kTwoPi * r;
  const double z = x * x;
  const double sinPoly = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
  const double cosPoly = kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6))));
  const double sinX = x + x * z * (kS1 + z * sinPoly);
  const double cosX = 1.0 - (0.5 * z - z * z * cosPoly);
  // Quadrant q: (sin, cos) = (s, c), (c, -s), (-s, -c), (-c, s).
  // Selected and negated in registers (a negation is the product by -1).
  const int q = n & 3;
  const bool swap = (q & 1) != 0;
  const double first = swap ? cosX : sinX;
  const double second = swap ? sinX : cosX;
  s = (q & 2) != 0 ? -first : first;
  c = ((q + 1) & 2) != 0 ? -second : second;
}
