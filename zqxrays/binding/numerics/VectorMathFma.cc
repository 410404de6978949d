// Compiled with -mfma (see CMakeLists.txt); includes nothing with external
// inline definitions that another file could pick up.
#include "zqxrays/binding/numerics/VectorMathFma.hh"

#include "zqxrays/binding/numerics/VectorMathForms.hh"

// The file is compiled for FMA, the condition under which <sleef.h> declares
// its FMA forms (not every compiler's <cmath> says so).
#ifndef FP_FAST_FMA
#define FP_FAST_FMA 1
#endif
#include <sleef.h>

namespace {
struct ScalarFma {
  static constexpr std::size_t kWidth = 1;
  static double Load(const double* p) { return *p; }
  static void Store(double* p, double v) { *p = v; }
  static double Exp(double v) { return Sleef_finz_expd1_u10purecfma(v); }
  static double Log1p(double v) { return Sleef_finz_log1pd1_u10purecfma(v); }
  static double Atan2(double y, double x) { return Sleef_finz_atan2d1_u35purecfma(y, x); }
  static void SinCos(double v, double* s, double* c) {
    const Sleef_double_2 sc = Sleef_finz_sincosd1_u35purecfma(v);
    *s = sc.x;
    *c = sc.y;
  }
};
} // namespace

const ZqVectorMathTable& ZqVectorMathFma() {
  return ZqVectorMathForms<ScalarFma>::kTable;
}
