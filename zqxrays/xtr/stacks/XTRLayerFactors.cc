#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"

#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/binding/numerics/VectorMath.hh"

#include <cmath>
#include <memory>
#include <vector>

std::complex<double> ZqXTRLayerFactors::GammaLayerFactor(double thickness, double mu, double zone,
                                                         double alpha) {
  const std::complex<double> base(1.0 + 0.5 * thickness * mu / alpha, thickness / (zone * alpha));
  return ComplexPower(base, -alpha);
}

std::complex<double> ZqXTRLayerFactors::RegularLayerFactor(double mu, double thickness,
                                                           double phase) {
  const double damping = std::exp(-0.5 * mu * thickness);
  return {damping * std::cos(phase), -damping * std::sin(phase)};
}

std::complex<double> ZqXTRLayerFactors::ComplexPower(std::complex<double> z, double y) {
  if (z.imag() == 0.0 && z.real() > 0.0) {
    return {std::pow(z.real(), y), 0.0};
  }
  const std::complex<double> l = std::log(z);
  const double modulus = std::exp(y * l.real());
  const double angle = y * l.imag();
  return {modulus * std::cos(angle), modulus * std::sin(angle)};
}

std::complex<double> ZqXTRLayerFactors::IntegerPower(std::complex<double> z, int n) {
  // Unsigned magnitude, so that the most negative int is handled too.
  unsigned int bits = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
  std::complex<double> result = (bits & 1u) ? z : std::complex<double>(1.0, 0.0);
  std::complex<double> square = z;
  while ((bits >>= 1) != 0u) {
    square *= square;
    if (bits & 1u) {
      result *= square;
    }
  }
  return n < 0 ? 1.0 / result : result;
}

void ZqXTRLayerFactors::GammaLayerFactors(double thickness, double mu, double alpha,
                                          const double* zones, double* re, double* im,
                                          std::size_t count) {
  ZqVectorKernel([=] {
    // The base x + i y_i has an energy-only real part x = 1 + t mu / (2 alpha).
    // With r = y / x: ln|z| = ln|x| + ln(1 + r^2) / 2 and arg z = atan2(y, x),
    // so z^-alpha = exp(-alpha ln|z|) (cos(-alpha arg z) + i sin(-alpha arg z)).
    const double x = 1.0 + 0.5 * thickness * mu / alpha;
    if (!(x != 0.0 && std::isfinite(x))) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::complex<double> h = GammaLayerFactor(thickness, mu, zones[i], alpha);
        re[i] = h.real();
        im[i] = h.imag();
      }
      return;
    }
    // y, x and the logarithm's argument in one block.
    const std::unique_ptr<double[]> scratch(new double[3 * count]);
    double* y = scratch.get();
    double* xs = y + count;
    double* logTerm = xs + count;
    for (std::size_t i = 0; i < count; ++i) {
      y[i] = thickness / (zones[i] * alpha);
      xs[i] = x;
      const double r = y[i] / x;
      logTerm[i] = r * r;
    }
    ZqVectorMath::Log1p(logTerm, logTerm, count);
    ZqVectorMath::Atan2(y, xs, y, count); // y now holds arg z
    const double logX = std::log(std::abs(x));
    for (std::size_t i = 0; i < count; ++i) {
      logTerm[i] = -alpha * (logX + 0.5 * logTerm[i]);
      y[i] = -alpha * y[i];
    }
    ZqVectorMath::Exp(logTerm, logTerm, count);
    ZqVectorMath::SinCos(y, im, re, count);
    for (std::size_t i = 0; i < count; ++i) {
      re[i] *= logTerm[i];
      im[i] *= logTerm[i];
    }
  });
}

void ZqXTRLayerFactors::IntegerPowers(const double* re, const double* im, int n, double* powerRe,
                                      double* powerIm, std::size_t count) {
  ZqVectorKernel([=] {
    // IntegerPower's squarings and products, a bit at a time for all values.
    unsigned int bits = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
    std::vector<double> squareRe(re, re + count);
    std::vector<double> squareIm(im, im + count);
    const bool odd = (bits & 1u) != 0u;
    for (std::size_t i = 0; i < count; ++i) {
      powerRe[i] = odd ? squareRe[i] : 1.0;
      powerIm[i] = odd ? squareIm[i] : 0.0;
    }
    while ((bits >>= 1) != 0u) {
      for (std::size_t i = 0; i < count; ++i) {
        const double a = squareRe[i];
        const double b = squareIm[i];
        squareRe[i] = a * a - b * b;
        squareIm[i] = a * b + b * a;
      }
      if ((bits & 1u) != 0u) {
        for (std::size_t i = 0; i < count; ++i) {
          const double a = powerRe[i];
          const double b = powerIm[i];
          powerRe[i] = a * squareRe[i] - b * squareIm[i];
          powerIm[i] = a * squareIm[i] + b * squareRe[i];
        }
      }
    }
    if (n < 0) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::complex<double> inverse = 1.0 / std::complex<double>(powerRe[i], powerIm[i]);
        powerRe[i] = inverse.real();
        powerIm[i] = inverse.imag();
      }
    }
  });
}
