// Elementary functions over arrays of doubles, evaluated a vector register at a
// time by SLEEF in the form of ZqVectorForms in use (AVX-512F, AVX2 or one
// number at a time; the same numbers in every form): exp and log1p within 1
// ulp, atan2 and sincos within 3.5 ulp. The results may differ from the scalar
// <cmath> functions in the last bits. An output array may be the input array
// itself; arrays need no alignment.
#pragma once

#include <cstddef>

class ZqVectorMath {
public:
  // out[i] = exp(x[i]).
  static void Exp(const double* x, double* out, std::size_t n);
  // out[i] = log(1 + x[i]), accurate for small x[i].
  static void Log1p(const double* x, double* out, std::size_t n);
  // out[i] = atan2(y[i], x[i]).
  static void Atan2(const double* y, const double* x, double* out, std::size_t n);
  // sine[i] = sin(x[i]), cosine[i] = cos(x[i]), with full range reduction.
  static void SinCos(const double* x, double* sine, double* cosine, std::size_t n);
};
