// The harness of the photon-emission benchmarks: the cost of a process's
// PostStepDoIt on one fixed step, beside the cost of drawing, from the same
// static engine, as many uniform numbers as that DoIt consumes on average
// (counted beforehand with a counting engine). Both report photons per second.
#pragma once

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

  void RunPostStepDoIt(benchmark::State& state) const {
    long photons = 0;
    for (auto _ : state) {
      ZqParticleChange* change = process->PostStepDoIt(*track, *step);
      photons += change->GetNumberOfSecondaries();
      benchmark::DoNotOptimize(change);
    }
    state.counters["photons/s"] =
        benchmark::Counter(static_cast<double>(photons), benchmark::Counter::kIsRate);
    state.counters["photons/DoIt"] = photonsPerDoIt;
    state.counters["draws/photon"] = drawsPerDoIt / photonsPerDoIt;
  }

  void RunUniformDraws(benchmark::State& state) const {
    const long draws = std::lround(drawsPerDoIt);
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
