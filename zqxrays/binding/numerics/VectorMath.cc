/*
 * Each function picks its path at run time: on a processor with AVX2 it hands the arrays to
 * ZqVectorMathAvx2 and returns, otherwise it runs the matching two-lane SLEEF routine through
 * Sse2::Run.
 */
#include "zqxrays/binding/numerics/VectorMath.hh"

#include "zqxrays/binding/numerics/VectorMathAvx2.hh"
#include "zqxrays/binding/numerics/VectorRegisters.hh"

#include <sleef.h>

namespace {
bool HasAvx2() {
  // The processor is asked once, on the first call; the static keeps the answer.
  static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  return avx2;
}
using Sse2 = ZqVectorRegisters<2>;
} // namespace

void ZqVectorMath::Exp(const double* x, double* out, std::size_t n) {
  if (HasAvx2()) {
    ZqVectorMathAvx2::Exp(x, out, n);
    return;
  }
  // One input and one output, so the second of each is null. With n = 5 the body runs on elements
  // 0-1 and 2-3, then on element 4 paired with a copy of itself.
  Sse2::Run(n, x, nullptr, out, nullptr, [](const double* a, const double*, double* r, double*) {
    _mm_storeu_pd(r, Sleef_expd2_u10(_mm_loadu_pd(a)));
  });
}

void ZqVectorMath::Log1p(const double* x, double* out, std::size_t n) {
  if (HasAvx2()) {
    ZqVectorMathAvx2::Log1p(x, out, n);
    return;
  }
  Sse2::Run(n, x, nullptr, out, nullptr, [](const double* a, const double*, double* r, double*) {
    _mm_storeu_pd(r, Sleef_log1pd2_u10(_mm_loadu_pd(a)));
  });
}

void ZqVectorMath::Atan2(const double* y, const double* x, double* out, std::size_t n) {
  if (HasAvx2()) {
    ZqVectorMathAvx2::Atan2(y, x, out, n);
    return;
  }
  Sse2::Run(n, y, x, out, nullptr, [](const double* a, const double* b, double* r, double*) {
    _mm_storeu_pd(r, Sleef_atan2d2_u35(_mm_loadu_pd(a), _mm_loadu_pd(b)));
  });
}

void ZqVectorMath::SinCos(const double* x, double* sine, double* cosine, std::size_t n) {
  if (HasAvx2()) {
    ZqVectorMathAvx2::SinCos(x, sine, cosine, n);
    return;
  }
  Sse2::Run(n, x, nullptr, sine, cosine, [](const double* a, const double*, double* s, double* c) {
    // One call yields both results, the sine in x and the cosine in y.
    const Sleef___m128d_2 sc = Sleef_sincosd2_u35(_mm_loadu_pd(a));
    _mm_storeu_pd(s, sc.x);
    _mm_storeu_pd(c, sc.y);
  });
}
