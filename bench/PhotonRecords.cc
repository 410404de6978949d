// Cost of photon records against the run summary's own work per photon: the
// same stream of Cerenkov-like photons (1000 per event) goes to the summary's
// histograms one photon at a time (BM_Summary), as the photons of one step
// together, the way a run hands them over (BM_SummaryOfSteps), to HDF5 records
// (BM_Hdf5Records) and to CSV records (BM_CsvRecords); each reports photons
// per second and ns per photon, so the ratios tell what records add to a
// run. The files go to a temporary folder, removed after.
#include "zqxrays/app/config/HistogramAxes.hh"
#include "zqxrays/app/output/PhotonRecorder.hh"
#include "zqxrays/app/output/RunSummary.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedPhotons.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kPhotonsPerEvent = 1000;

struct Setup {
  Setup() {
    for (int i = 0; i < kPhotonsPerEvent; ++i) {
      // As the photons of a muon's 10 mm step in water: energies spread over
      // 2 to 3.5 eV in no order, angles of 0.7225 to 0.7355 rad, times within
      // 33 ps.
      const double spread = std::fmod(0.6180339887498949 * i, 1.0);
      const double theta = 0.7225 + 0.013 * std::fmod(0.7548776662466927 * i, 1.0);
      ZqRecordedSecondary photon;
      const double phi = 0.001 * i;
      photon.creatorIndex = 0; // the first of the recorders' processes
      photon.creatorVolume = detector.GetWorldVolume();
      photon.parentID = 1;
      photon.position = {0, 0, 0.01 * i};
      photon.direction = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                          std::cos(theta)};
      photon.polarization = {-std::cos(theta) * std::cos(phi), -std::cos(theta) * std::sin(phi),
                             std::sin(theta)};
      photon.kineticEnergy = (2.0 + 1.5 * spread) * ZqPhysicalConstants::kElectronVolt;
      photon.time = 3.5 + 0.033 * std::fmod(0.5698402909980532 * i, 1.0);
      photon.parentStepDirection = {0, 0, 1};
      photons.push_back(photon);
      step.push_back({photon.kineticEnergy, photon.direction, photon.polarization, photon.position,
                      photon.time});
    }
    common = photons.front();
  }

  ZqLayeredDetector detector{ZqMaterial::BuildNist("Water, Liquid"), 100, 100, 100};
  std::vector<ZqRecordedSecondary> photons;
  // The same photons as a step's photon records, and what they share.
  std::vector<ZqGeneratedPhoton> step;
  ZqRecordedSecondary common;
  fs::path folder = fs::temp_directory_path() / ("zqxrays-bench-" + std::to_string(::getpid()));
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void SetPhotonCounters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kPhotonsPerEvent);
  state.counters["ns_per_photon"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kPhotonsPerEvent),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunEvents(benchmark::State& state, ZqRunObserver& observer) {
  const Setup& setup = TheSetup();
  int event = 0;
  for (auto _ : state) {
    observer.BeginEvent(event);
    for (const ZqRecordedSecondary& photon : setup.photons) {
      observer.RecordSecondary(photon);
    }
    observer.EndEvent(event++);
  }
  SetPhotonCounters(state);
}

void RunSteps(benchmark::State& state, ZqRunObserver& observer) {
  const Setup& setup = TheSetup();
  int event = 0;
  for (auto _ : state) {
    observer.BeginEvent(event);
    observer.RecordPhotons({setup.common, &setup.step});
    observer.EndEvent(event++);
  }
  SetPhotonCounters(state);
}

ZqRunSummary Summary() {
  // The example's default axes: energy, angle over the cone, time.
  const ZqHistogramAxes axes{
      {1000, 2.0, 3.5, false}, {1000, 0.722, 0.736, false}, {1000, 3.0, 6.4, false}, std::nullopt};
  return ZqRunSummary({"Cerenkov"}, {axes}, axes);
}

void BM_Summary(benchmark::State& state) {
  ZqRunSummary summary = Summary();
  RunEvents(state, summary);
}

void BM_SummaryOfSteps(benchmark::State& state) {
  ZqRunSummary summary = Summary();
  RunSteps(state, summary);
}

void Records(benchmark::State& state, ZqRecordFormat format) {
  Setup& setup = TheSetup();
  fs::remove_all(setup.folder);
  fs::create_directories(setup.folder);
  ZqPhotonRecorder recorder({"Cerenkov"}, *setup.detector.GetWorldVolume(), 1);
  std::string error;
  if (!recorder.Open(format, setup.folder.string(), {{"filetype", "bench"}}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunEvents(state, recorder);
  recorder.Close(error);
  fs::remove_all(setup.folder);
}

void BM_Hdf5Records(benchmark::State& state) {
  Records(state, ZqRecordFormat::Hdf5);
}

void BM_CsvRecords(benchmark::State& state) {
  Records(state, ZqRecordFormat::Csv);
}

// 3e5 photons each: the files stay below 100 MB.
BENCHMARK(BM_Summary)->Iterations(300);
BENCHMARK(BM_SummaryOfSteps)->Iterations(300);
BENCHMARK(BM_Hdf5Records)->Iterations(300);
BENCHMARK(BM_CsvRecords)->Iterations(300);

} // namespace
