// The cost of a step against the number of layers it is stepped through: a
// 10 GeV muon through a 1 m stack of N layers (N = 10 to 10 000) of water and
// air in turn, every water layer read out (its ionisation drawn with
// straggling), no photon process. Each layer is crossed in one step or a few,
// so the steps of an event grow with N; what must not grow is the cost of one
// step (locating the volume, the distance to its boundary, finding its
// read-out layer).
//
// Counters: "steps" (per event), "steps_per_second" and "draws_per_step", the
// time of one step in units of one ZqFlatRandom call (see
// support/DrawYardstick.hh), whose ratio between two N is the figure that
// counts: flat within a factor 2 from 10 to 10 000 layers.
#include "support/DrawYardstick.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class StepCounter : public ZqRunObserver {
public:
  void UserSteppingAction(const ZqTrack&, const ZqStep&) override { ++fSteps; }
  long fSteps = 0;
};

constexpr double kStackMm = 1000.0;

void BM_StepsThroughLayers(benchmark::State& state) {
  if (!ZqCheckYardstick(state)) {
    return;
  }
  const auto layers = static_cast<int>(state.range(0));
  const ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  const ZqMaterial* air = ZqMaterial::BuildNist("Air, Dry (near sea level)");
  ZqLayeredDetector detector(air, 500, 500, 600, -0.5 * kStackMm);
  ZqRunManager run;
  for (int i = 0; i < layers; ++i) {
    const std::string name = "layer" + std::to_string(i);
    ZqLogicalVolume* layer =
        detector.AddLayer(name, i % 2 == 0 ? water : air, kStackMm / layers, 500, 500);
    if (i % 2 == 0) {
      run.AddSensitiveLayer(name, layer);
    }
  }
  StepCounter counter;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.SetObserver(&counter);
  run.SetSeed(7);
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = ZqMuonMinus::Definition();
  gun.kineticEnergy = 10000.0; // MeV
  gun.position = CLHEP::Hep3Vector(0, 0, -550);
  run.BeamOn(1); // the loss tables, outside the timing
  counter.fSteps = 0;
  const double before = ZqDrawSeconds(kMillionDraws);
  const double loop = ZqSecondsOf([&] {
    for (auto _ : state) {
      run.BeamOn(1);
    }
  });
  const double after = ZqDrawSeconds(kMillionDraws);
  const double steps = static_cast<double>(counter.fSteps);
  const double perDraw = (before + after) / (2.0 * kMillionDraws);
  state.counters["steps"] = steps / static_cast<double>(state.iterations());
  state.counters["steps_per_second"] = steps / loop;
  state.counters["draws_per_step"] = loop / steps / perDraw;
}

} // namespace

BENCHMARK(BM_MillionDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepsThroughLayers)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
