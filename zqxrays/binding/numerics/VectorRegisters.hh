// Runs a function of W-lane registers over arrays: whole registers in place,
// then the tail once through small buffers padded with copies of the last
// element. A register function takes the input and output pointers of one
// register (up to two of each).
#pragma once

#include <cstddef>

template <std::size_t W> class ZqVectorRegisters {
public:
  template <class Body>
  static void Run(std::size_t n, const double* in0, const double* in1, double* out0, double* out1,
                  Body body) {
    std::size_t i = 0;
    for (; i + W <= n; i += W) {
      body(in0 + i, in1 != nullptr ? in1 + i : nullptr, out0 + i,
           out1 != nullptr ? out1 + i : nullptr);
    }
    if (i == n) {
      return;
    }
    double a[W];
    double b[W];
    double x[W];
    double y[W];
    for (std::size_t j = 0; j < W; ++j) {
      const std::size_t k = i + j < n ? i + j : n - 1;
      a[j] = in0[k];
      b[j] = in1 != nullptr ? in1[k] : 0.0;
    }
    body(a, b, x, y);
    for (std::size_t j = 0; i + j < n; ++j) {
      out0[i + j] = x[j];
      if (out1 != nullptr) {
        out1[i + j] = y[j];
      }
    }
  }
};
