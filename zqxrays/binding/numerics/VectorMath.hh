// Elementary functions over arrays of doubles, evaluated a vector register at a
// time by SLEEF (AVX-512F or AVX2 where the processor has it, SSE2 otherwise;
// the same numbers at every width): exp and log1p within 1 ulp, atan2 and
// sincos within 3.5 ulp. The results may differ from the scalar <cmath>
// functions in the last bits. An output array may be the input array itself;
// arrays need no alignment.
#pragma once

#include <cstddef>

// Marks a function of array loops that the compiler vectorises: on x86-64 with
// GCC it is compiled for AVX-512F, for AVX2 and for the baseline, the
// processor choosing when the library is loaded. All forms compute the same
// (no contraction into fused multiply-adds, no reordered sums). Not under ThreadSanitizer, whose
// runtime is not yet running when the loader calls the function that chooses.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ZQ_VECTOR_KERNEL __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ZQ_VECTOR_KERNEL
#endif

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
