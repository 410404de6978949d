// Cost of the stepping loop: one event of a 10 GeV muon through 1 m of water
// with Cerenkov light (thousands of photons recorded per event), and the same
// muon without any process (the loop's own overhead: geometry and energy loss).
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <benchmark/benchmark.h>

namespace {

class PhotonCounter : public ZqRunObserver {
public:
  void RecordSecondary(const ZqRecordedSecondary&) override { ++fPhotons; }
  long fPhotons = 0;
};

ZqMaterial* RefractiveWater() {
  ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  if (water->GetMaterialPropertiesTable() == nullptr) {
    auto* table = new ZqMaterialPropertiesTable();
    table->AddProperty("RINDEX", {2.0e-6, 3.0e-6, 4.0e-6}, {1.33, 1.34, 1.35}); // MeV
    water->SetMaterialPropertiesTable(table);
  }
  return water;
}

void RunMuons(benchmark::State& state, bool withCerenkov) {
  ZqMaterial* water = RefractiveWater();
  ZqLayeredDetector detector(ZqMaterial::BuildNist("Air, Dry (near sea level)"), 2000, 2000, 1000,
                             -500.0);
  detector.AddLayer("Water", water, 1000.0, 1000, 1000);
  ZqCerenkov cerenkov;
  ZqRunManager run;
  PhotonCounter counter;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.SetObserver(&counter);
  run.SetSeed(7);
  if (withCerenkov) {
    run.AddProcess(&cerenkov);
  }
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = ZqMuonMinus::Definition();
  gun.kineticEnergy = 10000.0; // MeV
  gun.position = CLHEP::Hep3Vector(0, 0, -600);
  for (auto _ : state) {
    run.BeamOn(1);
  }
  state.counters["photons/event"] =
      benchmark::Counter(static_cast<double>(counter.fPhotons) / state.iterations());
}

void BM_MuonThroughWaterWithCerenkov(benchmark::State& state) {
  RunMuons(state, true);
}
void BM_MuonThroughWaterNoProcess(benchmark::State& state) {
  RunMuons(state, false);
}

} // namespace

BENCHMARK(BM_MuonThroughWaterWithCerenkov)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuonThroughWaterNoProcess)->Unit(benchmark::kMicrosecond);
