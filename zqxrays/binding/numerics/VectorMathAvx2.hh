// The AVX2 forms of ZqVectorMath's functions, compiled for AVX2 whatever the
// rest of the library targets; ZqVectorMath calls them only on a processor
// that has AVX2.
#pragma once

#include <cstddef>

class ZqVectorMathAvx2 {
public:
  static void Exp(const double* x, double* out, std::size_t n);
  static void Log1p(const double* x, double* out, std::size_t n);
  static void Atan2(const double* y, const double* x, double* out, std::size_t n);
  static void SinCos(const double* x, double* sine, double* cosine, std::size_t n);
};
