// Compiled with -mavx2 (see CMakeLists.txt); includes nothing with external
// inline definitions that another file could pick up.
#include "zqxrays/binding/numerics/VectorMathAvx2.hh"

#include "zqxrays/binding/numerics/VectorRegisters.hh"

#include <sleef.h>

namespace {
using Avx2 = ZqVectorRegisters<4>;
}

void ZqVectorMathAvx2::Exp(const double* x, double* out, std::size_t n) {
  // Four lanes at a time: for n = 6 the body runs on elements 0 to 3, then once on a buffer
  // holding elements 4, 5, 5, 5, of whose results only the first two are copied back.
  Avx2::Run(n, x, nullptr, out, nullptr, [](const double* a, const double*, double* r, double*) {
    _mm256_storeu_pd(r, Sleef_expd4_u10(_mm256_loadu_pd(a)));
  });
}

void ZqVectorMathAvx2::Log1p(const double* x, double* out, std::size_t n) {
  Avx2::Run(n, x, nullptr, out, nullptr, [](const double* a, const double*, double* r, double*) {
    _mm256_storeu_pd(r, Sleef_log1pd4_u10(_mm256_loadu_pd(a)));
  });
}

void ZqVectorMathAvx2::Atan2(const double* y, const double* x, double* out, std::size_t n) {
  // y is the first input because SLEEF, like std::atan2, takes the ordinate first.
  Avx2::Run(n, y, x, out, nullptr, [](const double* a, const double* b, double* r, double*) {
    _mm256_storeu_pd(r, Sleef_atan2d4_u35(_mm256_loadu_pd(a), _mm256_loadu_pd(b)));
  });
}

void ZqVectorMathAvx2::SinCos(const double* x, double* sine, double* cosine, std::size_t n) {
  Avx2::Run(n, x, nullptr, sine, cosine, [](const double* a, const double*, double* s, double* c) {
    // The whole register is loaded before either store, so sine or cosine may be the input array
    // itself.
    const Sleef___m256d_2 sc = Sleef_sincosd4_u35(_mm256_loadu_pd(a));
    _mm256_storeu_pd(s, sc.x);
    _mm256_storeu_pd(c, sc.y);
  });
}
