// ZqVectorMath's functions over arrays for one register width: Lanes names the
// register type and its load, store and SLEEF functions. Instantiated only in
// the file compiled for that width (VectorMath.cc for SSE2, VectorMathFma.cc,
// VectorMathAvx2.cc, VectorMathAvx512.cc), each with its own Lanes, which hands ZqVectorMath the
// table of its forms.
#pragma once

#include "zqxrays/binding/numerics/VectorRegisters.hh"

#include <cstddef>

struct ZqVectorMathTable {
  void (*exp)(const double* x, double* out, std::size_t n);
  void (*log1p)(const double* x, double* out, std::size_t n);
  void (*atan2)(const double* y, const double* x, double* out, std::size_t n);
  void (*sincos)(const double* x, double* sine, double* cosine, std::size_t n);
};

template <class Lanes> class ZqVectorMathForms {
  using Run = ZqVectorRegisters<Lanes::kWidth>;

public:
  static void Exp(const double* x, double* out, std::size_t n) {
    Run::Run(n, x, nullptr, out, nullptr, [](const double* a, const double*, double* r, double*) {
      Lanes::Store(r, Lanes::Exp(Lanes::Load(a)));
    });
  }
  static void Log1p(const double* x, double* out, std::size_t n) {
    Run::Run(n, x, nullptr, out, nullptr, [](const double* a, const double*, double* r, double*) {
      Lanes::Store(r, Lanes::Log1p(Lanes::Load(a)));
    });
  }
  static void Atan2(const double* y, const double* x, double* out, std::size_t n) {
    Run::Run(n, y, x, out, nullptr, [](const double* a, const double* b, double* r, double*) {
      Lanes::Store(r, Lanes::Atan2(Lanes::Load(a), Lanes::Load(b)));
    });
  }
  static void SinCos(const double* x, double* sine, double* cosine, std::size_t n) {
    Run::Run(n, x, nullptr, sine, cosine, [](const double* a, const double*, double* s, double* c) {
      Lanes::SinCos(Lanes::Load(a), s, c);
    });
  }
  static constexpr ZqVectorMathTable kTable{&Exp, &Log1p, &Atan2, &SinCos};
};
