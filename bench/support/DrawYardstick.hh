// The yardstick of the speed figures: the time of ZqFlatRandom calls drawn
// from the engine a seeded run draws from (a ZqEventEngine made the thread's
// engine through ZqSetThreadEngine, as ZqRunManager makes it for its events),
// taken in the same process as the code it is compared with (and, for long
// operations, between their repetitions), so that the load of a shared
// machine cancels in the ratio. A figure "per 1e6 draws" is the time of the
// operation divided by that of one million such calls.
//
// A yardstick of another engine than the run's (CLHEP's default static
// engine costs three to five times as much a number) would make every ratio
// look better than it is: ZqCheckYardstick runs one event of a small seeded
// run, sees which engine its steps draw from, and fails the benchmark when
// that is not the yardstick's.
#pragma once

#include "bench/support/RunEngine.hh"
#include "zqxrays/binding/numerics/Sampling.hh"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <typeinfo>

constexpr long kMillionDraws = 1000000;

// Wall-clock seconds of one call of f.
template <class Function> double ZqSecondsOf(Function&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Wall-clock seconds of `draws` ZqFlatRandom calls from the run's engine.
inline double ZqDrawSeconds(long draws) {
  const ZqRunEngineScope engine;
  return ZqSecondsOf([draws] {
    double sum = 0.0;
    for (long i = 0; i < draws; ++i) {
      sum += ZqFlatRandom();
    }
    benchmark::DoNotOptimize(sum);
  });
}

// True when the yardstick draws from the engine of a run; otherwise the
// benchmark is marked as failed, with both engines named.
inline bool ZqCheckYardstick(benchmark::State& state) {
  const ZqRunEngineSeen run = ZqSeeRunEngine();
  ZqRunEngineScope yardstick;
  if (run.type != nullptr && *run.type == typeid(yardstick.GetEngine())) {
    return true;
  }
  const std::string why = "the yardstick draws from " + yardstick.GetEngine().name() +
                          ", a run from " + (run.type != nullptr ? run.name : "nothing");
  state.SkipWithError(why.c_str());
  return false;
}

// The yardstick on its own: one million draws per iteration, in ns per draw.
inline void BM_MillionDraws(benchmark::State& state) {
  if (!ZqCheckYardstick(state)) {
    return;
  }
  double seconds = 0.0;
  for (auto _ : state) {
    seconds += ZqDrawSeconds(kMillionDraws);
  }
  state.counters["ns_per_draw"] =
      1e9 * seconds /
      (static_cast<double>(kMillionDraws) * static_cast<double>(state.iterations()));
}

// Runs the state's loop over `body`, drawing from the run's engine, and sets
// the counter "draws_per_call": the time of one call in units of one
// ZqFlatRandom call, the draws timed just before and just after the loop.
template <class Body> void ZqRunInDraws(benchmark::State& state, Body&& body) {
  if (!ZqCheckYardstick(state)) {
    return;
  }
  const double before = ZqDrawSeconds(kMillionDraws);
  double loop = 0.0;
  {
    const ZqRunEngineScope engine;
    loop = ZqSecondsOf([&] {
      for (auto _ : state) {
        body();
      }
    });
  }
  const double after = ZqDrawSeconds(kMillionDraws);
  const double perDraw = (before + after) / (2.0 * kMillionDraws);
  state.counters["draws_per_call"] = loop / static_cast<double>(state.iterations()) / perDraw;
}
