// Events per second of the Cerenkov example (examples/cerenkov-water.json: 10
// GeV muons through 1 m of water, its photons histogrammed as `zqxrays run`
// does) against the number of threads: 1, 2, 4, ... and the machine's cores.
// Each run takes 64 events per thread, so that a run lasts about as long as
// the program's own and the workers' set-up (one run manager and process
// clones per thread) weighs as little as it does there. "speedup" is the rate
// over the rate of one thread measured first in the same process,
// "efficiency" the speed-up over the number of threads (1 is perfect; the goal
// is 0.8 or more on an otherwise idle machine).
#include "zqxrays/app/RunResults.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

constexpr int kEventsPerThread = 64;

// The example's set-up and its results' prototype, built once.
struct CerenkovExample {
  CerenkovExample() {
    ZqRunConfig parsed;
    if (const auto error =
            ZqReadRunConfig(ZQ_SOURCE_DIR "/examples/cerenkov-water.json", factory, parsed)) {
      throw std::runtime_error(error->What());
    }
    config = parsed;
    ZqConfigError error;
    setup = ZqRunSetup::Build(config, factory, error);
    std::vector<ZqHistogramAxes> axes;
    if (!setup || ZqRunHistogramAxes(config, *setup, factory, axes)) {
      throw std::runtime_error("the Cerenkov example cannot be set up");
    }
    summary = std::make_unique<ZqRunSummary>(setup->GetProcessNames(), axes,
                                             ZqGenericHistogramAxes(config));
  }

  // Runs `count` events on `threads` threads as the program does.
  void Run(int count, int threads) {
    ZqRunResults results(*summary, std::nullopt);
    std::string why;
    const bool done = setup->RunRange(
        0, count, config.seed, threads,
        [this]() -> std::unique_ptr<ZqRunObserver> {
          return std::make_unique<ZqRunResults>(*summary, std::nullopt);
        },
        [&results](std::unique_ptr<ZqRunObserver> block) {
          results.Merge(static_cast<const ZqRunResults&>(*block));
        },
        nullptr, why);
    if (!done || results.GetSummary().GetNumberOfEvents() != count) {
      throw std::runtime_error("the run failed: " + why);
    }
  }

  ZqProcessFactory factory;
  ZqRunConfig config;
  std::unique_ptr<ZqRunSetup> setup;
  std::unique_ptr<ZqRunSummary> summary;
};

CerenkovExample& Example() {
  static CerenkovExample example;
  return example;
}

double gOneThreadRate = 0.0; // events per second, from the first benchmark

void BM_CerenkovExampleEvents(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const int events = kEventsPerThread * threads;
  CerenkovExample& example = Example();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    example.Run(events, threads);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double rate = static_cast<double>(state.iterations() * events) / elapsed.count();
  if (threads == 1) {
    gOneThreadRate = rate;
  }
  state.counters["events/s"] = rate;
  if (gOneThreadRate > 0.0) {
    state.counters["speedup"] = rate / gOneThreadRate;
    state.counters["efficiency"] = rate / gOneThreadRate / threads;
  }
}

// One thread, then powers of two below the cores, then the cores.
void ThreadCounts(benchmark::internal::Benchmark* benchmark) {
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  for (int threads = 1; threads < cores; threads *= 2) {
    benchmark->Arg(threads);
  }
  benchmark->Arg(cores);
}

} // namespace

BENCHMARK(BM_CerenkovExampleEvents)
    ->Apply(ThreadCounts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
