#include "zqxrays/transition/ForwardXrayTRIntegrals.hh"

#include "zqxrays/binding/numerics/VectorForms.hh"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {
inline double AngleTermOf(double s, double energy, double inverseGamma2) {
  return s / (energy * energy) + inverseGamma2;
}

// The series part of PairIntegral for y <= 1/4: (ln(1 + y) - y + y^2/2) / y^3
// = 1/3 - y/4 + y^2/5 - ..., to 28 terms (the next below 1e-17 relative).
// The reciprocals 1/n of its terms, n = 3 ... 30, rounded once as the
// division would round them.
struct Reciprocals {
  constexpr Reciprocals() : of() {
    for (int n = 3; n <= 30; ++n) {
      of[n] = 1.0 / n;
    }
  }
  double of[31];
};
constexpr Reciprocals kReciprocals;

double LogRemainder(double y) {
  double sum = 0.0;
  for (int n = 30; n >= 3; --n) {
    sum = kReciprocals.of[n] - y * sum;
  }
  return sum;
}

// PairIntegral for t1 <= beta / 10: with u = t / beta and q = beta / alpha the
// integrand is u (1 + q u)^-2 (1 + u)^-2 = sum_n (-1)^n c_n u^(n+1), c_n =
// sum_(m <= n) sum_(i <= m) (i + 1) q^i, integrated term by term, the
// differences u1^p - u0^p built up without cancellation.
double PairIntegralNearZero(double t0, double t1, double beta, double delta) {
  const double alpha = beta + delta;
  const double q = beta / alpha;
  const double u0 = t0 / beta;
  const double u1 = t1 / beta;
  const double du = (t1 - t0) / beta;
  double power = (u1 + u0) * du; // u1^(n+2) - u0^(n+2)
  double u0Power = u0;           // u0^(n+1)
  double inner = 0.0;            // sum_(i <= n) (i + 1) q^i
  double qPower = 1.0;           // q^n
  double c = 0.0;
  double sum = 0.0;
  double sign = 1.0;
  for (int n = 0; n < 60; ++n) {
    inner += (n + 1) * qPower;
    qPower *= q;
    c += inner;
    const double term = sign * c * power / (n + 2);
    sum += term;
    if (std::fabs(term) <= 1e-17 * std::fabs(sum)) {
      break;
    }
    u0Power *= u0;
    power = u1 * power + u0Power * du;
    sign = -sign;
  }
  const double share = delta / alpha;
  return share * share * sum;
}
} // namespace

// s / E^2 + 1/gamma^2: the term of a medium of squared plasma energy s in the
// density at photon energy E.
double ZqForwardXrayTRIntegrals::AngleTerm(double s, double energy, double inverseGamma2) {
  return AngleTermOf(s, energy, inverseGamma2);
}

// The antiderivative over theta2 of the density at photon energy E, from the
// two media's terms a1 and a2 (AngleTerm).
double ZqForwardXrayTRIntegrals::AngleAntiderivative(double energy, double a1, double a2,
                                                     double theta2) {
  if (a1 == a2) {
    return 0.0; // equal media: the density vanishes, any constant is its antiderivative
  }
  const double logTerm = std::log((theta2 + a2) / (theta2 + a1));
  return (a2 / (theta2 + a2) + a1 / (theta2 + a1) + (a1 + a2) * logTerm / (a1 - a2)) / energy;
}

// The density integrated over theta2 in [theta2Low, theta2High] at photon
// energy E, as the difference of its antiderivative.
double ZqForwardXrayTRIntegrals::AngleCount(double energy, double inverseGamma2, double s1,
                                            double s2, double theta2Low, double theta2High) {
  const double a1 = AngleTerm(s1, energy, inverseGamma2);
  const double a2 = AngleTerm(s2, energy, inverseGamma2);
  return AngleAntiderivative(energy, a1, a2, theta2High) -
         AngleAntiderivative(energy, a1, a2, theta2Low);
}

// AngleCount from theta2 = 0, where a / (0 + a) is exactly 1: the same numbers
// with two divisions fewer.
double ZqForwardXrayTRIntegrals::AngleCountFromZero(double energy, double inverseGamma2, double s1,
                                                    double s2, double theta2High) {
  const double a1 = AngleTerm(s1, energy, inverseGamma2);
  const double a2 = AngleTerm(s2, energy, inverseGamma2);
  if (a1 == a2) {
    return 0.0;
  }
  const double atZero = (1.0 + 1.0 + (a1 + a2) * std::log(a2 / a1) / (a1 - a2)) / energy;
  return AngleAntiderivative(energy, a1, a2, theta2High) - atZero;
}

namespace {
// AngleCountsFromZero's terms a1, a2 and the arguments of its two logarithms,
// then the counts from those logarithms, on arrays that do not overlap (so
// that the loops are vectorised).
void AngleTermsFromZero(const double* __restrict energies, std::size_t count, double inverseGamma2,
                        double s1, double s2, double theta2High, double* __restrict a1,
                        double* __restrict a2, double* __restrict logRatio,
                        double* __restrict logZero) {
  for (std::size_t i = 0; i < count; ++i) {
    a1[i] = AngleTermOf(s1, energies[i], inverseGamma2);
    a2[i] = AngleTermOf(s2, energies[i], inverseGamma2);
    logRatio[i] = (theta2High + a2[i]) / (theta2High + a1[i]);
    logZero[i] = a2[i] / a1[i];
  }
}

void CountsFromZero(const double* __restrict energies, std::size_t count, double theta2High,
                    const double* __restrict a1, const double* __restrict a2,
                    const double* __restrict logRatio, const double* __restrict logZero,
                    double* __restrict counts) {
  for (std::size_t i = 0; i < count; ++i) {
    const double p = a1[i];
    const double q = a2[i];
    const double energy = energies[i];
    const double atHigh =
        (q / (theta2High + q) + p / (theta2High + p) + (p + q) * logRatio[i] / (p - q)) / energy;
    const double atZero = (1.0 + 1.0 + (p + q) * logZero[i] / (p - q)) / energy;
    counts[i] = p == q ? 0.0 : atHigh - atZero;
  }
}
} // namespace

void ZqForwardXrayTRIntegrals::AngleCountsFromZero(const double* energies, double inverseGamma2,
                                                   double s1, double s2, double theta2High,
                                                   double* counts, std::size_t count) {
  // a1, a2, and the arguments of the two logarithms, then the logarithms.
  const std::unique_ptr<double[]> scratch(new double[4 * count]);
  double* a1 = scratch.get();
  double* a2 = a1 + count;
  double* logRatio = a2 + count;
  double* logZero = logRatio + count;
  ZqVectorKernel([=] {
    AngleTermsFromZero(energies, count, inverseGamma2, s1, s2, theta2High, a1, a2, logRatio,
                       logZero);
  });
  for (std::size_t i = 0; i < count; ++i) {
    logRatio[i] = std::log(logRatio[i]);
    logZero[i] = std::log(logZero[i]);
  }
  ZqVectorKernel(
      [=] { CountsFromZero(energies, count, theta2High, a1, a2, logRatio, logZero, counts); });
}

// (alpha - beta)^2 times the integral of t / ((t + alpha)^2 (t + beta)^2) over
// [t0, t1] (0 <= t0 <= t1), for beta >= 0 and alpha = beta + delta, delta >= 0.
// Both photon counts of one interface have this form: over theta2 at a fixed
// energy, and over the squared energy at a fixed theta2.
//
// The antiderivative's closed form, (alpha + beta) / delta ln((t + beta) /
// (t + alpha)) + alpha / (t + alpha) + beta / (t + beta), loses every digit to
// cancellation when the parameters are close together, or far from the
// interval on either side. With r = delta / (t + beta) and k = beta / delta the
// integral is that of r (1 - k r) / (1 + r)^2 over [r1, r0], that is
//   (1 + 2k) ln(1 + y) - (1 + k) y / (1 + r0) - k d,
// with d = r0 - r1 = delta (t1 - t0) / ((t0 + beta)(t1 + beta)), m = 1 + r1 and
// y = d / m, each found without cancellation. This form serves for y > 1/4;
// below, the terms of first and second order in y are summed by hand,
//   r1 t1 / ((t1 + beta) m) y + (1 - (delta + 2 beta) / (t1 + beta)) / (2m) y^2,
// and the rest, (1 + 2k) (ln(1 + y) - y + y^2/2) - (1 + k) y^3 / ((1 + y) m),
// from the series of the logarithm. Far below beta the integrand is expanded in
// t / beta instead. Relative error below 1e-13 (5e-14 at worst in a sweep over
// 20 decades of each argument against 300-digit arithmetic).
double ZqForwardXrayTRIntegrals::PairIntegral(double t0, double t1, double beta, double delta) {
  if (delta == 0.0 || t0 == t1) {
    return 0.0;
  }
  const double sign = t1 < t0 ? -1.0 : 1.0; // swapped bounds: the integral's negative
  if (t1 < t0) {
    std::swap(t0, t1);
  }
  if (t1 <= 0.1 * beta) {
    return sign * PairIntegralNearZero(t0, t1, beta, delta);
  }
  const double inverse0 = 1.0 / (t0 + beta);
  const double inverse1 = 1.0 / (t1 + beta);
  const double r0 = delta * inverse0;
  const double r1 = delta * inverse1;
  const double d = r0 * (t1 - t0) * inverse1;
  const double k = beta / delta;
  const double m = 1.0 + r1;
  const double y = d / m;
  if (y > 0.25) {
    // Above y = 3/4 ln(1 + y) loses at most a unit in the last place to the
    // rounding of 1 + y, and costs half as much as log1p.
    const double logarithm = y > 0.75 ? std::log(1.0 + y) : std::log1p(y);
    return sign * ((1.0 + 2.0 * k) * logarithm - (1.0 + k) * y / (1.0 + r0) - k * d);
  }
  const double first = r1 * (t1 * inverse1) / m;
  const double second = (1.0 - (delta + 2.0 * beta) * inverse1) / (2.0 * m);
  const double y3 = y * y * y;
  return sign * (first * y + second * y * y + (1.0 + 2.0 * k) * y3 * LogRemainder(y) -
                 (1.0 + k) * y3 / ((1.0 + y) * m));
}

// The density integrated over photon energies in [energy1, energy2] at theta2:
// in E^2 it is theta2 / (2 w^2) times the pair integral with parameters s_i / w,
// w = 1/gamma^2 + theta2.
double ZqForwardXrayTRIntegrals::EnergyCount(double inverseGamma2, double s1, double s2,
                                             double energy1, double energy2, double theta2) {
  const double inverseW = 1.0 / (inverseGamma2 + theta2);
  return 0.5 * theta2 * inverseW * inverseW *
         PairIntegral(energy1 * energy1, energy2 * energy2, std::min(s1, s2) * inverseW,
                      std::fabs(s1 - s2) * inverseW);
}

namespace {
// EnergyCounts' quantities before the pair integral's branches, on arrays that
// do not overlap (so that the loop is vectorised).
void PairTerms(const double* __restrict theta2, std::size_t count, double inverseGamma2,
               double smaller, double difference, double t0, double t1, double* __restrict scale,
               double* __restrict beta, double* __restrict delta, double* __restrict y,
               double* __restrict logFactor, double* __restrict logMiddle,
               double* __restrict logLast, double* __restrict first, double* __restrict second,
               double* __restrict k1, double* __restrict ym) {
  for (std::size_t i = 0; i < count; ++i) {
    const double inverseW = 1.0 / (inverseGamma2 + theta2[i]);
    scale[i] = 0.5 * theta2[i] * inverseW * inverseW;
    beta[i] = smaller * inverseW;
    delta[i] = difference * inverseW;
    const double inverse0 = 1.0 / (t0 + beta[i]);
    const double inverse1 = 1.0 / (t1 + beta[i]);
    const double r0 = delta[i] * inverse0;
    const double r1 = delta[i] * inverse1;
    const double d = r0 * (t1 - t0) * inverse1;
    const double k = beta[i] / delta[i];
    const double m = 1.0 + r1;
    y[i] = d / m;
    logFactor[i] = 1.0 + 2.0 * k;
    k1[i] = 1.0 + k;
    logMiddle[i] = k1[i] * y[i] / (1.0 + r0);
    logLast[i] = k * d;
    first[i] = r1 * (t1 * inverse1) / m;
    second[i] = (1.0 - (delta[i] + 2.0 * beta[i]) * inverse1) / (2.0 * m);
    ym[i] = (1.0 + y[i]) * m;
  }
}
} // namespace

void ZqForwardXrayTRIntegrals::EnergyCounts(double inverseGamma2, double s1, double s2,
                                            double energy1, double energy2, const double* theta2,
                                            double* counts, std::size_t count) {
  // EnergyCount's pair integral with its bounds and media fixed: every
  // quantity before its branches, and the tails of the two branches without
  // a logarithm, a vector register at a time; then each point's branch.
  double t0 = energy1 * energy1;
  double t1 = energy2 * energy2;
  const double sign = t1 < t0 ? -1.0 : 1.0;
  if (t1 < t0) {
    std::swap(t0, t1);
  }
  const double smaller = std::min(s1, s2);
  const double difference = std::fabs(s1 - s2);
  constexpr std::size_t kArrays = 12;
  const std::unique_ptr<double[]> scratch(new double[kArrays * count]);
  double* const arrays = scratch.get();
  const auto array = [&](std::size_t k) { return arrays + k * count; };
  double* scale = array(0); // theta2 / (2 w^2)
  double* beta = array(1);
  double* delta = array(2);
  double* y = array(3);
  double* logFactor = array(4); // 1 + 2k
  double* logMiddle = array(5); // (1 + k) y / (1 + r0)
  double* logLast = array(6);   // k d
  double* first = array(7);
  double* second = array(8);
  double* k1 = array(9);  // 1 + k
  double* ym = array(10); // (1 + y) m
  double* remainder = array(11);
  ZqVectorKernel([=] {
    PairTerms(theta2, count, inverseGamma2, smaller, difference, t0, t1, scale, beta, delta, y,
              logFactor, logMiddle, logLast, first, second, k1, ym);
    for (std::size_t i = 0; i < count; ++i) {
      double sum = 0.0; // LogRemainder, unrolled so that the points form vectors
#pragma GCC unroll 28
      for (int n = 30; n >= 3; --n) {
        sum = kReciprocals.of[n] - y[i] * sum;
      }
      const double y3 = y[i] * y[i] * y[i];
      remainder[i] =
          first[i] * y[i] + second[i] * y[i] * y[i] + logFactor[i] * y3 * sum - k1[i] * y3 / ym[i];
    }
  });
  for (std::size_t i = 0; i < count; ++i) {
    double pair;
    if (delta[i] == 0.0 || t0 == t1) {
      pair = 0.0;
    } else if (t1 <= 0.1 * beta[i]) {
      pair = sign * PairIntegralNearZero(t0, t1, beta[i], delta[i]);
    } else if (y[i] > 0.25) {
      const double logarithm = y[i] > 0.75 ? std::log(1.0 + y[i]) : std::log1p(y[i]);
      pair = sign * (logFactor[i] * logarithm - logMiddle[i] - logLast[i]);
    } else {
      pair = sign * remainder[i]; // the series
    }
    counts[i] = scale[i] * pair;
  }
}
