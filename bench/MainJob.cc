// The whole main job per photon: a run of examples/cerenkov-water.json (10 GeV
// muons through 1 m of water) through the program's own run function on one
// thread, its photons recorded by the program's observers (the summary and its
// histograms), timed per photon made. The set-up of each run (materials,
// geometry, processes) is made before its timing starts.
//
// Counters: "ns_per_photon" and "photons_per_s" (one core), "draws_per_photon"
// (the time per photon over that of one ZqFlatRandom call from the run's own
// engine, measured in the same process: bench/support/DrawYardstick.hh), and
// the physical limit beside them: "photon_draws" (the uniform numbers one
// photon consumes, counted on a step of the example's muon in its water) and
// "photon_draws_ns" (their time alone).
#include "bench/support/BenchmarkVolume.hh"
#include "bench/support/DrawYardstick.hh"
#include "bench/support/EmissionBenchmark.hh"

#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/host/StepDriver.hh"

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

std::unique_ptr<ZqConfiguredRun> BuildRun(const ZqRunConfig& config,
                                          const ZqProcessFactory& factory) {
  ZqConfigError error;
  std::unique_ptr<ZqConfiguredRun> run = ZqConfiguredRun::Build(config, factory, error);
  if (!run) {
    throw std::runtime_error(error.What());
  }
  return run;
}

// Runs the example once; returns the photons it made and adds its time to `seconds`.
long RunExample(const ZqRunConfig& config, const ZqProcessFactory& factory, double& seconds) {
  const std::unique_ptr<ZqConfiguredRun> run = BuildRun(config, factory);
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

// The uniform numbers per photon of the example's Cerenkov process, counted on
// 10 mm steps of its muon (10 GeV, losing nothing) in its water.
double PhotonDraws(const ZqRunConfig& config, const ZqProcessFactory& factory) {
  const std::unique_ptr<ZqConfiguredRun> run = BuildRun(config, factory);
  ZqMaterial* water = ZqMaterial::GetMaterial("Water, Liquid");
  ZqStepDriver step(ZqMuonMinus::Definition(), 10000.0, water, CLHEP::Hep3Vector(0, 0, 0),
                    CLHEP::Hep3Vector(0, 0, 1), 10.0);
  const ZqBenchmarkVolume volume(water);
  step.SetTouchableHandle(volume.touchable);
  ZqEmissionBenchmark harness{run->GetSetup().GetProcesses().at(0).get(), &step.GetTrack(),
                              &step.GetStep()};
  harness.Calibrate(200);
  return harness.drawsPerDoIt / harness.photonsPerDoIt;
}

void BM_MainJobPerPhoton(benchmark::State& state) {
  if (!ZqCheckYardstick(state)) {
    return;
  }
  const ZqProcessFactory factory;
  const ZqRunConfig config = CerenkovExample(factory);
  const double photonDraws = PhotonDraws(config, factory);
  const double before = ZqDrawSeconds(kMillionDraws);
  double seconds = 0.0;
  long photons = 0;
  for (auto _ : state) {
    photons += RunExample(config, factory, seconds);
  }
  const double after = ZqDrawSeconds(kMillionDraws);
  const double perDraw = (before + after) / (2.0 * kMillionDraws);
  const double perPhoton = seconds / static_cast<double>(photons);
  state.counters["photons_per_run"] =
      static_cast<double>(photons) / static_cast<double>(state.iterations());
  state.counters["ns_per_photon"] = 1e9 * perPhoton;
  state.counters["photons_per_s"] = 1.0 / perPhoton;
  state.counters["draws_per_photon"] = perPhoton / perDraw;
  state.counters["photon_draws"] = photonDraws;
  state.counters["photon_draws_ns"] = 1e9 * photonDraws * perDraw;
}

} // namespace

BENCHMARK(BM_MillionDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainJobPerPhoton)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
