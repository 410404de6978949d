// Cost of Cerenkov photon generation against the cost of the uniform numbers it
// consumes: a 10 GeV muon making a 10 mm step in water (index 1.33 to 1.345
// between 2 and 3.5 eV, about 240 photons per step). BM_CerenkovPostStepDoIt
// reports photons per second; BM_CerenkovUniformDraws draws, from the same
// static engine, as many numbers per iteration as one DoIt consumes on average
// (counted beforehand), and reports the same photon rate for them alone.
// BM_CerenkovPostStepDoItRecords makes photon records instead of tracks, as
// the stand-in host's runs do.
#include "zqxrays/optical/Cerenkov.hh"
#include "bench/support/BenchmarkVolume.hh"
#include "bench/support/EmissionBenchmark.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/host/StepDriver.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV

struct Setup {
  ZqMaterial* water;
  std::unique_ptr<ZqCerenkov> process;
  std::unique_ptr<ZqBenchmarkVolume> volume;
  std::unique_ptr<ZqStepDriver> step;
  ZqEmissionBenchmark harness;
};

Setup& TheSetup() {
  static Setup setup = [] {
    Setup s;
    s.water = ZqMaterial::Build(
        "Water", 1.0 * CLHEP::g / CLHEP::cm3,
        {{ZqElement::GetElement("H"), 0.111894}, {ZqElement::GetElement("O"), 0.888106}},
        kStateLiquid);
    auto* properties = new ZqMaterialPropertiesTable();
    properties->AddProperty("RINDEX", {2.0 * eV, 2.5 * eV, 3.0 * eV, 3.5 * eV},
                            {1.330, 1.334, 1.339, 1.345});
    s.water->SetMaterialPropertiesTable(properties);
    s.process = std::make_unique<ZqCerenkov>();

    // 10 GeV, losing nothing: the same speed at both ends.
    s.step = std::make_unique<ZqStepDriver>(ZqMuonMinus::Definition(), 10000.0, s.water,
                                            CLHEP::Hep3Vector(0, 0, 0), CLHEP::Hep3Vector(0, 0, 1),
                                            10.0);
    s.volume = std::make_unique<ZqBenchmarkVolume>(s.water);
    s.step->SetTouchableHandle(s.volume->touchable);

    s.harness = {s.process.get(), &s.step->GetTrack(), &s.step->GetStep()};
    s.harness.Calibrate(2000);
    return s;
  }();
  return setup;
}

void BM_CerenkovPostStepDoIt(benchmark::State& state) {
  TheSetup().harness.RunPostStepDoIt(state, false);
}
BENCHMARK(BM_CerenkovPostStepDoIt)->Unit(benchmark::kMicrosecond);

void BM_CerenkovPostStepDoItRecords(benchmark::State& state) {
  TheSetup().harness.RunPostStepDoIt(state, true);
}
BENCHMARK(BM_CerenkovPostStepDoItRecords)->Unit(benchmark::kMicrosecond);

void BM_CerenkovUniformDraws(benchmark::State& state) {
  TheSetup().harness.RunUniformDraws(state);
}
BENCHMARK(BM_CerenkovUniformDraws)->Unit(benchmark::kMicrosecond);
} // namespace
