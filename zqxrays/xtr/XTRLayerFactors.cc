#include "zqxrays/xtr/XTRLayerFactors.hh"

#include <cmath>

std::complex<double> ZqXTRLayerFactors::GammaLayerFactor(double thickness, double mu, double zone,
                                                         double alpha) {
  // The mean of exp(-s t) over a gamma distribution of mean thickness t and shape alpha is (1 + s
  // t / alpha)^-alpha; here s = mu / 2 + i / zone.
  const std::complex<double> base(1.0 + 0.5 * thickness * mu / alpha, thickness / (zone * alpha));
  return ComplexPower(base, -alpha);
}

std::complex<double> ZqXTRLayerFactors::RegularLayerFactor(double mu, double thickness,
                                                           double phase) {
  // Limit of the gamma factor for a very large alpha, when the thickness no longer varies and
  // phase = thickness / zone.
  const double damping = std::exp(-0.5 * mu * thickness);
  return {damping * std::cos(phase), -damping * std::sin(phase)};
}

std::complex<double> ZqXTRLayerFactors::ComplexPower(std::complex<double> z, double y) {
  // A positive real base needs no logarithm or angle, and its result stays exactly real.
  if (z.imag() == 0.0 && z.real() > 0.0) {
    return {std::pow(z.real(), y), 0.0};
  }
  // Principal branch. Layer bases with a real part of at least 1 keep their angle within a quarter
  // turn, away from the cut on the negative axis.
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
  // Shifting before squaring avoids a square beyond the highest set bit. For n = 5 (binary 101)
  // the result starts as z, z^2 is skipped and z^4 multiplied in; for n = 0 it stays 1.
  while ((bits >>= 1) != 0u) {
    square *= square;
    if (bits & 1u) {
      result *= square;
    }
  }
  return n < 0 ? 1.0 / result : result;
}
