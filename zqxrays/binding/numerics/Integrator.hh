// Fixed Gauss quadrature rules over a member function of one double argument.
//
// ZqIntegrator<T, F> integrates (object.*f)(x), where F is a pointer to a
// member function of T taking and returning a double; a virtual member
// dispatches on the object's dynamic type. The integrator has no data: callers
// make a local one for a call or a few and may share it freely.
//
// - Legendre10, Legendre96: Gauss-Legendre rules with 10 and 96 points over
//   [a, b]; exact for polynomials up to degree 19 and 191. Bounds are not
//   checked: a == b gives 0 and a > b the negative of the integral over [b, a].
// - Laguerre: the generalised Gauss-Laguerre rule with n points for the
//   integral over [0, inf) of x^alpha exp(-x) f(x). The weight x^alpha exp(-x)
//   is not applied by the rule: f is what remains of the full integrand once it
//   has been taken out. Nodes and weights are found anew on every call.
// - GammaLogarithm: ln Gamma(x) for x > 0 (Lanczos, six terms).
#pragma once

#include "zqxrays/binding/numerics/GaussLegendreRules.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <cmath>
#include <cstddef>
#include <vector>

template <class T, class F> class ZqIntegrator {
public:
  double Legendre10(T& typeT, F f, double a, double b) const;
  double Legendre10(T* ptrT, F f, double a, double b) const { return Legendre10(*ptrT, f, a, b); }

  double Legendre96(T& typeT, F f, double a, double b) const;
  double Legendre96(T* ptrT, F f, double a, double b) const { return Legendre96(*ptrT, f, a, b); }

  // Needs alpha > -1 for a meaningful result; n <= 0 gives 0 without calling f.
  double Laguerre(T& typeT, F f, double alpha, int nGauss) const;
  double Laguerre(T* ptrT, F f, double alpha, int nGauss) const {
    return Laguerre(*ptrT, f, alpha, nGauss);
  }

  double GammaLogarithm(double x) const;

private:
  // Symmetric rule from the positive nodes in ascending order. Each pair is
  // evaluated at m + d first, then at m - d, from the innermost node outwards.
  template <std::size_t N>
  static double GaussLegendre(T& typeT, F f, double a, double b, const double (&abscissa)[N],
                              const double (&weight)[N]);

  // A root of the generalised Laguerre polynomial L_n^alpha refined by Newton's
  // rule from a starting guess, with the derivative and L_{n-1}^alpha at the
  // last iterate, from which the weight follows.
  struct LaguerreRoot {
    double node;
    double derivative;
    double previousDegree;
  };
  static LaguerreRoot RefineLaguerreRoot(double z, double alpha, int nGauss);
};

template <class T, class F>
template <std::size_t N>
double ZqIntegrator<T, F>::GaussLegendre(T& typeT, F f, double a, double b,
                                         const double (&abscissa)[N], const double (&weight)[N]) {
  const double middle = 0.5 * (a + b);
  const double halfWidth = 0.5 * (b - a);
  double sum = 0.0;
  for (std::size_t i = 0; i < N; ++i) {
    const double d = halfWidth * abscissa[i];
    // Two statements, so that f(m + d) is always evaluated before f(m - d).
    const double upper = (typeT.*f)(middle + d);
    const double lower = (typeT.*f)(middle - d);
    sum += weight[i] * (upper + lower);
  }
  return halfWidth * sum;
}

template <class T, class F>
double ZqIntegrator<T, F>::Legendre10(T& typeT, F f, double a, double b) const {
  return GaussLegendre(typeT, f, a, b, ZqGaussLegendre10::kAbscissa, ZqGaussLegendre10::kWeight);
}

template <class T, class F>
double ZqIntegrator<T, F>::Legendre96(T& typeT, F f, double a, double b) const {
  return GaussLegendre(typeT, f, a, b, ZqGaussLegendre96::kAbscissa, ZqGaussLegendre96::kWeight);
}

template <class T, class F>
typename ZqIntegrator<T, F>::LaguerreRoot
ZqIntegrator<T, F>::RefineLaguerreRoot(double z, double alpha, int nGauss) {
  constexpr int maxIterations = 12;
  constexpr double tolerance = 1e-10; // absolute change of the root that ends the iteration
  for (int iteration = 1;; ++iteration) {
    // Three-term recurrence: p1 = L_n^alpha(z), p2 = L_{n-1}^alpha(z).
    double p1 = 1.0;
    double p2 = 0.0;
    for (int j = 1; j <= nGauss; ++j) {
      const double p3 = p2;
      p2 = p1;
      p1 = ((2 * j - 1 + alpha - z) * p2 - (j - 1 + alpha) * p3) / j;
    }
    const double pp = (nGauss * p1 - (nGauss + alpha) * p2) / z;
    const double next = z - p1 / pp;
    if (std::abs(next - z) <= tolerance) {
      return {next, pp, p2};
    }
    if (iteration >= maxIterations) {
      // The last iterate is used all the same if the host returns.
      ZqException("ZqIntegrator<T,F>::Laguerre(T,F, ...)", "Error", FatalException,
                  "Too many (>12) iterations.");
      return {next, pp, p2};
    }
    z = next;
  }
}

template <class T, class F>
double ZqIntegrator<T, F>::Laguerre(T& typeT, F f, double alpha, int nGauss) const {
  if (nGauss <= 0) {
    return 0.0;
  }
  std::vector<double> x(nGauss);
  std::vector<double> w(nGauss);
  // Gamma(n + alpha) / Gamma(n), common to all weights.
  const double norm = std::exp(GammaLogarithm(alpha + nGauss) - GammaLogarithm(nGauss));
  // Empirical starting guesses: from the rule's size for the first two roots,
  // then by extrapolation from the two roots found before.
  double z = 0.0;
  for (int i = 1; i <= nGauss; ++i) {
    if (i == 1) {
      z = (1.0 + alpha) * (3.0 + 0.92 * alpha) / (1.0 + 2.4 * nGauss + 1.8 * alpha);
    } else if (i == 2) {
      z += (15.0 + 6.25 * alpha) / (1.0 + 0.9 * alpha + 2.5 * nGauss);
    } else {
      const int k = i - 2;
      z += ((1.0 + 2.55 * k) / (1.9 * k) + 1.26 * k * alpha / (1.0 + 3.5 * k)) * (z - x[i - 3]) /
           (1.0 + 0.3 * alpha);
    }
    const LaguerreRoot root = RefineLaguerreRoot(z, alpha, nGauss);
    z = root.node;
    x[i - 1] = z;
    w[i - 1] = -norm / (nGauss * root.derivative * root.previousDegree);
  }
  double sum = 0.0;
  for (int k = 0; k < nGauss; ++k) {
    sum += w[k] * (typeT.*f)(x[k]);
  }
  return sum;
}

template <class T, class F> double ZqIntegrator<T, F>::GammaLogarithm(double x) const {
  static constexpr double cof[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                    -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};
  const double y = x - 1.0;
  const double t = y + 5.5;
  double s = 1.000000000190015;
  for (int j = 1; j <= 6; ++j) {
    s += cof[j - 1] / (y + j);
  }
  return (y + 0.5) * std::log(t) - t + std::log(2.5066282746310007 * s); // sqrt(2 pi) * s
}
