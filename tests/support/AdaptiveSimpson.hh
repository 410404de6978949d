// One step of adaptive Simpson quadrature over [a, b], given f at a, the
// midpoint and b and the whole interval's Simpson estimate: halves the interval
// until the two halves agree with the whole within 15 times the absolute
// tolerance (or `depth` halvings are spent) and adds Richardson's correction.
// Independent of the library's Gauss-Legendre and Simpson rules, so the tests'
// reference integrals use it.
#pragma once

#include <cmath>
#include <functional>

inline double AdaptiveSimpsonStep(const std::function<double(double)>& f, double a, double b,
                                  double fa, double fm, double fb, double whole, double tolerance,
                                  int depth) {
  const double m = 0.5 * (a + b);
  const double flm = f(0.5 * (a + m));
  const double frm = f(0.5 * (m + b));
  const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
  const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
  if (depth <= 0 || std::abs(left + right - whole) <= 15.0 * tolerance) {
    return left + right + (left + right - whole) / 15.0;
  }
  return AdaptiveSimpsonStep(f, a, m, fa, flm, fm, left, 0.5 * tolerance, depth - 1) +
         AdaptiveSimpsonStep(f, m, b, fm, frm, fb, right, 0.5 * tolerance, depth - 1);
}
