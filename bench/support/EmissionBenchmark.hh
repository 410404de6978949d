// The harness of the photon-emission benchmarks: the cost of a process's
// PostStepDoIt on one fixed step, beside the cost of drawing, from the engine
// of a run (bench/support/DrawYardstick.hh), as many uniform numbers as that
// DoIt consumes on average (counted beforehand with a counting engine). The
// DoIt draws from that engine too. Both report photons per second, the DoIt
// also "doit_per_draws": its time over that of its draws alone, timed just
// before and after its loop. The DoIt makes photon tracks, or with `records`
// photon records, as the stand-in host's runs ask for.
#pragma once

#include "bench/support/DrawYardstick.hh"
#include "tests/support/CountingEngine.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VProcess.hh"

#include <benchmark/benchmark.h>

#include <cmath>

struct ZqEmissionBenchmark {
  ZqVProcess* process = nullptr;
  const ZqTrack* track = nullptr;
  const ZqStep* step = nullptr;
  double photonsPerDoIt = 0.0;
  double drawsPerDoIt = 0.0;

  // Averages the photons and the uniform numbers of `steps` DoIts.
  void Calibrate(int steps) {
    CountingEngine counter(2024);
    ScopedEngine scoped(counter);
    long photons = 0;
    for (int i = 0; i < steps; ++i) {
      photons += process->PostStepDoIt(*track, *step)->GetNumberOfSecondaries();
    }
    photonsPerDoIt = static_cast<double>(photons) / steps;
    drawsPerDoIt = static_cast<double>(counter.Draws()) / steps;
  }

  void RunPostStepDoIt(benchmark::State& state, bool records) const {
    if (!ZqCheckYardstick(state)) {
      return;
    }
    process->SetPhotonRecords(records);
    const long draws = std::lround(drawsPerDoIt);
    const double before = ZqDrawSeconds(draws * 100);
    long photons = 0;
    double seconds = 0.0;
    {
      const ZqRunEngineScope engine;
      seconds = ZqSecondsOf([&] {
        for (auto _ : state) {
          ZqParticleChange* change = process->PostStepDoIt(*track, *step);
          photons += change->GetNumberOfSecondaries();
          benchmark::DoNotOptimize(change);
        }
      });
    }
    process->SetPhotonRecords(false);
    const double after = ZqDrawSeconds(draws * 100);
    const double drawSeconds = (before + after) / 200.0;
    state.counters["photons/s"] =
        benchmark::Counter(static_cast<double>(photons), benchmark::Counter::kIsRate);
    state.counters["photons/DoIt"] = photonsPerDoIt;
    state.counters["draws/photon"] = drawsPerDoIt / photonsPerDoIt;
    state.counters["doit_per_draws"] =
        seconds / static_cast<double>(state.iterations()) / drawSeconds;
  }

  void RunUniformDraws(benchmark::State& state) const {
    if (!ZqCheckYardstick(state)) {
      return;
    }
    const long draws = std::lround(drawsPerDoIt);
    const ZqRunEngineScope engine;
    for (auto _ : state) {
      double sum = 0.0;
      for (long i = 0; i < draws; ++i) {
        sum += ZqFlatRandom();
      }
      benchmark::DoNotOptimize(sum);
    }
    state.counters["photons/s"] = benchmark::Counter(
        photonsPerDoIt * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws/DoIt"] = static_cast<double>(draws);
  }
};
