// The yardstick of the speed figures: the time of ZqFlatRandom calls, taken in
// the same process as the code it is compared with (and, for long operations,
// between their repetitions), so that the load of a shared machine cancels in
// the ratio. A figure "per 1e6 draws" is the time of the operation divided by
// that of one million ZqFlatRandom calls.
#pragma once

#include "zqxrays/binding/numerics/Sampling.hh"

#include <benchmark/benchmark.h>

#include <chrono>

constexpr long kMillionDraws = 1000000;

// Wall-clock seconds of one call of f.
template <class Function> double ZqSecondsOf(Function&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall-clock seconds of `draws` ZqFlatRandom calls.
inline double ZqDrawSeconds(long draws) {
  return ZqSecondsOf([draws] {
    double sum = 0.0;
    for (long i = 0; i < draws; ++i) {
      sum += ZqFlatRandom();
    }
    benchmark::DoNotOptimize(sum);
  });
}

// The yardstick on its own: one million draws per iteration.
inline void BM_MillionDraws(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZqDrawSeconds(kMillionDraws));
  }
}

// Runs the state's loop over `body` and sets the counter "draws_per_call": the
// time of one call in units of one ZqFlatRandom call, the draws timed just
// before and just after the loop.
template <class Body> void ZqRunInDraws(benchmark::State& state, Body&& body) {
  const double before = ZqDrawSeconds(kMillionDraws);
  const double loop = ZqSecondsOf([&] {
    for (auto _ : state) {
      body();
    }
  });
  const double after = ZqDrawSeconds(kMillionDraws);
  const double perDraw = (before + after) / (2.0 * kMillionDraws);
  state.counters["draws_per_call"] = loop / static_cast<double>(state.iterations()) / perDraw;
}
