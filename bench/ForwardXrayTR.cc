// Start-up cost of forward X-ray TR: the two-media constructor builds both
// tables (50 Lorentz factors x 49 node intervals x 201 closed-form integrals
// for the energy sums of both crossing directions and the angle sums of one,
// which the other shares: about 1.5 million evaluations), and the
// emission at one foil-to-air crossing of a 50 GeV electron. The build also
// reports its time per 1e6 ZqFlatRandom calls (per_1e6_draws), the draws timed
// between the builds.
#include "zqxrays/transition/ForwardXrayTR.hh"
#include "bench/support/DrawYardstick.hh"
#include "tests/support/RadiatorMedia.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/host/StepDriver.hh"

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr double kClosedFormCalls = 3.0 * 50 * 49 * 201; // evaluations per build

void BM_BuildTables(benchmark::State& state) {
  ZqLogicalVolume foil(nullptr, Foil(), "Foil"); // makes the two couples
  ZqLogicalVolume air(nullptr, Air(), "Air");
  if (!ZqCheckYardstick(state)) {
    return;
  }
  double buildSeconds = 0.0;
  double drawSeconds = 0.0;
  for (auto _ : state) {
    buildSeconds += ZqSecondsOf([] {
      ZqForwardXrayTR process(Foil()->GetName(), Air()->GetName());
      benchmark::DoNotOptimize(process.GetEnergyIntegralTable());
    });
    state.PauseTiming();
    drawSeconds += ZqDrawSeconds(kMillionDraws);
    state.ResumeTiming();
  }
  state.counters["per_1e6_draws"] = buildSeconds / drawSeconds;
  // Time per closed-form integral (an inverted rate of evaluations).
  state.counters["time_per_closed_form"] =
      benchmark::Counter(kClosedFormCalls, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void BM_EmitAtCrossing(benchmark::State& state) {
  ZqBox worldSolid("World", 100.0, 100.0, 100.0);
  ZqBox foilSolid("Foil", 50.0, 50.0, 0.01);
  ZqLogicalVolume world(&worldSolid, Air(), "World");
  ZqLogicalVolume foil(&foilSolid, Foil(), "Foil");
  ZqPVPlacement worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "World", nullptr);
  ZqPVPlacement foilPlacement(nullptr, CLHEP::Hep3Vector(), &foil, "Foil", &world);
  ZqForwardXrayTR process(Foil()->GetName(), Air()->GetName());
  // Through the foil (0.02 mm) and out into the air.
  ZqStepDriver driver(ZqElectron::Definition(), 5.0e4, Foil(), {0, 0, -0.01}, {0, 0, 1}, 0.02);
  driver.SetTouchableHandle(ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(
      std::vector<const ZqVPhysicalVolume*>{&worldPlacement, &foilPlacement})));
  driver.SetPostStepVolume(ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(
      std::vector<const ZqVPhysicalVolume*>{&worldPlacement})));
  const ZqTrack& track = driver.GetTrack();
  const ZqStep& step = driver.GetStep();
  long photons = 0;
  for (auto _ : state) {
    photons += process.PostStepDoIt(track, step)->GetNumberOfSecondaries();
  }
  state.counters["photons_per_crossing"] =
      benchmark::Counter(static_cast<double>(photons) / static_cast<double>(state.iterations()));
}
} // namespace

BENCHMARK(BM_BuildTables)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MillionDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitAtCrossing);
