// Complex transfer factors of one layer (plate or gas gap) of an XTR radiator
// and the complex powers that combine them into a stack of many layers.
//
// A photon formed in a stack picks up, across each layer, an attenuation of its
// amplitude and a phase equal to the layer thickness over the formation zone.
// For a layer of fixed thickness t this is the regular factor
//   exp(-mu t / 2) (cos(phi) - i sin(phi)),  phi = t / Z,
// and for a thickness gamma-distributed around a mean t with shape alpha it is
// the average of that factor over the distribution,
//   ((1 + t mu / (2 alpha)) + i t / (Z alpha))^(-alpha),
// which tends to the regular factor as alpha grows.
#pragma once

#include <complex>
#include <cstddef>

class ZqXTRLayerFactors {
public:
  // Mean transfer factor of a layer with gamma-distributed thickness: mean
  // thickness (mm), linear absorption coefficient (1/mm), formation zone (mm)
  // and shape parameter alpha (> 0).
  static std::complex<double> GammaLayerFactor(double thickness, double mu, double zone,
                                               double alpha);
  // Transfer factor of a layer of fixed thickness (mm) with absorption
  // coefficient mu (1/mm) and phase (thickness over formation zone).
  static std::complex<double> RegularLayerFactor(double mu, double thickness, double phase);
  // Principal value of z^y. A positive real z gives the real power exactly.
  static std::complex<double> ComplexPower(std::complex<double> z, double y);
  // z^n by repeated squaring over the bits of |n|; a negative n gives the reciprocal.
  static std::complex<double> IntegerPower(std::complex<double> z, int n);

  // Batched forms for `count` values, real and imaginary parts in separate
  // arrays (outputs may be the inputs), in real arithmetic that the compiler
  // vectorises and with SLEEF's vectorised log1p, atan2, exp and sincos:
  // GammaLayerFactor for one thickness, absorption and shape at `count`
  // formation zones, equal to it within a few ulps of each part's scale;
  // IntegerPower of `count` values, with the same products.
  static void GammaLayerFactors(double thickness, double mu, double alpha, const double* zones,
                                double* re, double* im, std::size_t count);
  static void IntegerPowers(const double* re, const double* im, int n, double* powerRe,
                            double* powerIm, std::size_t count);
};
