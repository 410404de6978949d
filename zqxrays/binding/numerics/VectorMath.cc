#include "zqxrays/binding/numerics/VectorMath.hh"

#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/binding/numerics/VectorMathAvx2.hh"
#include "zqxrays/binding/numerics/VectorMathAvx512.hh"
#include "zqxrays/binding/numerics/VectorMathFma.hh"
#include "zqxrays/binding/numerics/VectorMathForms.hh"

#include <sleef.h>

namespace {
// SSE2 without fused multiply-adds, for processors that have none (their last
// bits may differ from the other forms').
struct Sse2 {
  static constexpr std::size_t kWidth = 2;
  static __m128d Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
  static __m128d Exp(__m128d v) { return Sleef_cinz_expd2_u10sse2(v); }
  static __m128d Log1p(__m128d v) { return Sleef_cinz_log1pd2_u10sse2(v); }
  static __m128d Atan2(__m128d y, __m128d x) { return Sleef_cinz_atan2d2_u35sse2(y, x); }
  static void SinCos(__m128d v, double* s, double* c) {
    const Sleef___m128d_2 sc = Sleef_cinz_sincosd2_u35sse2(v);
    _mm_storeu_pd(s, sc.x);
    _mm_storeu_pd(c, sc.y);
  }
};

const ZqVectorMathTable& Forms() {
  switch (ZqVectorForms::Active()) {
  case ZqVectorForm::kAvx512:
    return ZqVectorMathAvx512();
  case ZqVectorForm::kAvx2:
    return ZqVectorMathAvx2();
  case ZqVectorForm::kBaseline:
    break;
  }
  static const bool fma = ZqVectorForms::HasFma();
  return fma ? ZqVectorMathFma() : ZqVectorMathForms<Sse2>::kTable;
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
