// The instruction sets that the vectorised code runs in: the x86-64 baseline,
// AVX2 with FMA and AVX-512F. Every form computes the same numbers: the
// compiled loops contract nothing into fused multiply-adds and reorder no sum,
// and the SLEEF functions of VectorMath are their FMA forms at every width (on
// a processor without FMA the baseline falls back to SLEEF's forms without it,
// which may differ in the last bit). The widest form the processor runs is
// used unless a test asks for another (Use), to compare the forms.
#pragma once

enum class ZqVectorForm { kBaseline, kAvx2, kAvx512 };

class ZqVectorForms {
public:
  // The form in use.
  static ZqVectorForm Active();
  // Whether the processor runs the form (the baseline always).
  static bool Runs(ZqVectorForm form);
  // Whether the processor has fused multiply-adds (the SLEEF forms that give
  // the same numbers as the wide forms).
  static bool HasFma();
  // Computes in `form` from now on (it must run here); for tests, while no
  // other thread computes.
  static void Use(ZqVectorForm form);
};

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define ZQ_VECTOR_FORMS 1
// The body is copied, so that its captures are locals that no store of its
// loops can reach.
template <class Body> __attribute__((target("avx512f"), flatten)) void ZqRunAvx512(Body body) {
  body();
}
template <class Body> __attribute__((target("avx2"), flatten)) void ZqRunAvx2(Body body) {
  body();
}
#endif

// Runs body, a function object of array loops, in the form in use: with GCC on
// x86-64 the body is compiled for each form and its loops vectorised for it;
// elsewhere it runs as compiled. The body should capture its numbers and
// pointers by value (a captured reference is read again after every store that
// might reach it) and large objects by reference (the body is copied). A loop
// over several arrays is vectorised only where the compiler knows that they
// do not overlap: give them to a function with restrict-qualified parameters.
template <class Body> void ZqVectorKernel(Body&& body) {
#ifdef ZQ_VECTOR_FORMS
  switch (ZqVectorForms::Active()) {
  case ZqVectorForm::kAvx512:
    ZqRunAvx512(body);
    return;
  case ZqVectorForm::kAvx2:
    ZqRunAvx2(body);
    return;
  case ZqVectorForm::kBaseline:
    break;
  }
#endif
  body();
}
