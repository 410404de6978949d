// Compiled with -mavx2 (see CMakeLists.txt); includes nothing with external
// inline definitions that another file could pick up.
#include "zqxrays/binding/numerics/VectorMathAvx2.hh"

#include "zqxrays/binding/numerics/VectorMathForms.hh"

#include <sleef.h>

namespace {
struct Avx2 {
  static constexpr std::size_t kWidth = 4;
  static __m256d Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
  static __m256d Exp(__m256d v) { return Sleef_finz_expd4_u10avx2(v); }
  static __m256d Log1p(__m256d v) { return Sleef_finz_log1pd4_u10avx2(v); }
  static __m256d Atan2(__m256d y, __m256d x) { return Sleef_finz_atan2d4_u35avx2(y, x); }
  static void SinCos(__m256d v, double* s, double* c) {
    const Sleef___m256d_2 sc = Sleef_finz_sincosd4_u35avx2(v);
    _mm256_storeu_pd(s, sc.x);
    _mm256_storeu_pd(c, sc.y);
  }
};
} // namespace

const ZqVectorMathTable& ZqVectorMathAvx2() {
  return ZqVectorMathForms<Avx2>::kTable;
}
