// Compiled with -mavx512f (see CMakeLists.txt); includes nothing with external
// inline definitions that another file could pick up.
#include "zqxrays/binding/numerics/VectorMathAvx512.hh"

#include "zqxrays/binding/numerics/VectorMathForms.hh"

#include <sleef.h>

namespace {
struct Avx512 {
  static constexpr std::size_t kWidth = 8;
  static __m512d Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
  static __m512d Exp(__m512d v) { return Sleef_finz_expd8_u10avx512f(v); }
  static __m512d Log1p(__m512d v) { return Sleef_finz_log1pd8_u10avx512f(v); }
  static __m512d Atan2(__m512d y, __m512d x) { return Sleef_finz_atan2d8_u35avx512f(y, x); }
  static void SinCos(__m512d v, double* s, double* c) {
    const Sleef___m512d_2 sc = Sleef_finz_sincosd8_u35avx512f(v);
    _mm512_storeu_pd(s, sc.x);
    _mm512_storeu_pd(c, sc.y);
  }
};
} // namespace

const ZqVectorMathTable& ZqVectorMathAvx512() {
  return ZqVectorMathForms<Avx512>::kTable;
}
