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
  // Positive roots of P_10 and their weights.
  static constexpr double abscissa[5] = {0.148874338981631, 0.433395394129247, 0.679409568299024,
                                         0.865063366688985, 0.973906528517172};
  static constexpr double weight[5] = {0.295524224714753, 0.269266719309996, 0.219086362515982,
                                       0.149451349150581, 0.066671344308688};
  return GaussLegendre(typeT, f, a, b, abscissa, weight);
}

template <class T, class F>
double ZqIntegrator<T, F>::Legendre96(T& typeT, F f, double a, double b) const {
  // Positive roots of P_96 and their weights, to full double precision.
  static constexpr double abscissa[48] = {
      0.01627674484960297, 0.04881298513604973, 0.08129749546442556, 0.11369585011066592,
      0.14597371465489695, 0.17809688236761861, 0.2100313104605672,  0.24174315616384,
      0.27319881259104917, 0.30436494435449635, 0.3352085228926254,  0.3656968614723136,
      0.3957976498289086,  0.42547898840730053, 0.454709422167743,   0.48345797392059636,
      0.5116941771546677,  0.5393881083243575,  0.5665104185613972,  0.593032364777572,
      0.6189258401254686,  0.6441634037849671,  0.6687183100439161,  0.6925645366421715,
      0.7156768123489676,  0.7380306437444001,  0.7596023411766475,  0.7803690438674332,
      0.8003087441391408,  0.8194003107379316,  0.8376235112281871,  0.8549590334346014,
      0.8713885059092965,  0.8868945174024204,  0.9014606353158523,  0.9150714231208981,
      0.9277124567223087,  0.9393703397527552,  0.9500327177844377,  0.9596882914487426,
      0.9683268284632642,  0.9759391745851365,  0.9825172635630147,  0.9880541263296237,
      0.9925439003237626,  0.9959818429872093,  0.9983643758631817,  0.9996895038832307};
  static constexpr double weight[48] = {
      0.03255061449236317,  0.032516118713868836,  0.03244716371406427,   0.03234382256857593,
      0.03220620479403025,  0.032034456231992664,  0.03182875889441101,   0.03158933077072717,
      0.031316425596861354, 0.031010332586313836,  0.030671376123669148,  0.030299915420827595,
      0.029896344136328384, 0.029461089958167905,  0.028994614150555237,  0.028497411065085385,
      0.027970007616848334, 0.027412962726029243,  0.02682686672559176,   0.026212340735672413,
      0.02557003600534936,  0.02490063322248361,   0.024204841792364692,  0.02348339908592622,
      0.022737069658329372, 0.02196664443874435,   0.0211729398921913,    0.020356797154333323,
      0.01951908114014502,  0.018660679627411466,  0.01778250231604526,   0.016885479864245174,
      0.015970562902562293, 0.015038721026994937,  0.01409094177231486,   0.013128229566961573,
      0.01215160467108832,  0.011162102099838499,  0.010160770535008416,  0.009148671230783386,
      0.008126876925698759, 0.007096470791153865,  0.006058545504235961,  0.005014202742927518,
      0.003964554338444687, 0.0029107318179349465, 0.0018539607889469217, 0.0007967920655520124};
  return GaussLegendre(typeT, f, a, b, abscissa, weight);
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
