#include "zqxrays/binding/numerics/VectorMath.hh"

#include "zqxrays/binding/numerics/VectorMathAvx2.hh"
#include "zqxrays/binding/numerics/VectorMathAvx512.hh"
#include "zqxrays/binding/numerics/VectorMathForms.hh"

#include <sleef.h>

namespace {
struct Sse2 {
  static constexpr std::size_t kWidth = 2;
  static __m128d Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
  static __m128d Exp(__m128d v) { return Sleef_expd2_u10(v); }
  static __m128d Log1p(__m128d v) { return Sleef_log1pd2_u10(v); }
  static __m128d Atan2(__m128d y, __m128d x) { return Sleef_atan2d2_u35(y, x); }
  static void SinCos(__m128d v, double* s, double* c) {
    const Sleef___m128d_2 sc = Sleef_sincosd2_u35(v);
    _mm_storeu_pd(s, sc.x);
    _mm_storeu_pd(c, sc.y);
  }
};

// The widest forms the processor runs, chosen once.
const ZqVectorMathTable& Forms() {
  static const ZqVectorMathTable& forms =
      __builtin_cpu_supports("avx512f") != 0 ? ZqVectorMathAvx512()
      : __builtin_cpu_supports("avx2") != 0  ? ZqVectorMathAvx2()
                                             : ZqVectorMathForms<Sse2>::kTable;
  return forms;
}
} // namespace

void ZqVectorMath::Exp(const double* x, double* out, std::size_t n) {
  Forms().exp(x, out, n);
}

void ZqVectorMath::Log1p(const double* x, double* out, std::size_t n) {
  Forms().log1p(x, out, n);
}

void ZqVectorMath::Atan2(const double* y, const double* x, double* out, std::size_t n) {
  Forms().atan2(y, x, out, n);
}

void ZqVectorMath::SinCos(const double* x, double* sine, double* cosine, std::size_t n) {
  Forms().sincos(x, sine, cosine, n);
}
