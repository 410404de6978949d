// The whole main job per photon: a run of examples/cerenkov-water.json (10 GeV
// muons through 1 m of water) through the program's own run function on one
// thread, its photons recorded by the program's observers (the summary and its
// histograms), timed per photon made and divided by the time of one
// ZqFlatRandom call measured in the same process ("draws_per_photon"). The set-up
// of each run (materials, geometry, processes) is made before its timing starts.
#include "bench/support/DrawYardstick.hh"

#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

ZqRunConfig CerenkovExample(const ZqProcessFactory& factory) {
  ZqRunConfig config;
  if (const auto error =
          ZqReadRunConfig(ZQ_SOURCE_DIR "/examples/cerenkov-water.json", factory, config)) {
    throw std::runtime_error(error->What());
  }
  return config;
}

// Runs the example once; returns the photons it made and adds its time to `seconds`.
long RunExample(const ZqRunConfig& config, const ZqProcessFactory& factory, double& seconds) {
  ZqConfigError error;
  const std::unique_ptr<ZqConfiguredRun> run = ZqConfiguredRun::Build(config, factory, error);
  if (!run) {
    throw std::runtime_error(error.What());
  }
  std::string why;
  bool done = false;
  seconds += ZqSecondsOf([&] { done = run->Run(1, nullptr, why); });
  if (!done) {
    throw std::runtime_error("the run failed: " + why);
  }
  long photons = 0;
  const nlohmann::json summary = run->GetSummary().ToJson();
  for (const auto& process : summary.at("processes")) {
    photons += process.at("photons_total").get<long>();
  }
  return photons;
}

void BM_MainJobPerPhoton(benchmark::State& state) {
  const ZqProcessFactory factory;
  const ZqRunConfig config = CerenkovExample(factory);
  const double before = ZqDrawSeconds(kMillionDraws);
  double seconds = 0.0;
  long photons = 0;
  for (auto _ : state) {
    photons += RunExample(config, factory, seconds);
  }
  const double after = ZqDrawSeconds(kMillionDraws);
  const double perDraw = (before + after) / (2.0 * kMillionDraws);
  state.counters["photons_per_run"] =
      static_cast<double>(photons) / static_cast<double>(state.iterations());
  state.counters["ns_per_photon"] = 1e9 * seconds / static_cast<double>(photons);
  state.counters["draws_per_photon"] = seconds / static_cast<double>(photons) / perDraw;
}

} // namespace

BENCHMARK(BM_MillionDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainJobPerPhoton)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
