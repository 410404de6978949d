// Cost of scintillation photon generation against the cost of the uniform
// numbers it consumes: a 1 GeV muon making a 10 mm step in plastic
// scintillator (polyvinyltoluene, 10000 photons per MeV, fast component of
// 2.1 ns peaked at 2.93 eV) that deposits 2 MeV, reduced by Birks' law with
// kB = 0.126 mm/MeV to about 19500 photons. BM_ScintillationPostStepDoIt
// reports photons per second; BM_ScintillationUniformDraws draws, from the same
// static engine, as many numbers per iteration as one DoIt consumes on average
// (counted beforehand), and reports the same photon rate for them alone.
// BM_ScintillationPostStepDoItRecords makes photon records instead of tracks, as
// the stand-in host's runs do.
#include "zqxrays/optical/Scintillation.hh"
#include "bench/support/BenchmarkVolume.hh"
#include "bench/support/EmissionBenchmark.hh"
#include "zqxrays/binding/materials/EmSaturation.hh"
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

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV

struct Setup {
  Setup();
  ZqMaterial* plastic;
  ZqEmSaturation saturation;
  std::unique_ptr<ZqScintillation> process;
  std::unique_ptr<ZqBenchmarkVolume> volume;
  std::unique_ptr<ZqStepDriver> step;
  ZqEmissionBenchmark harness;
};

Setup::Setup() {
  plastic = ZqMaterial::BuildNist("Plastic Scintillator (Vinyltoluene based)");
  // Emission band of a blue plastic: a Gaussian of 0.15 eV width around 2.93 eV (423 nm).
  std::vector<double> energies, intensities;
  for (int i = 0; i <= 40; ++i) {
    const double e = 2.5 + 0.025 * i; // eV
    energies.push_back(e * eV);
    intensities.push_back(std::exp(-0.5 * std::pow((e - 2.93) / 0.15, 2)));
  }
  auto* properties = new ZqMaterialPropertiesTable();
  properties->AddProperty("FASTCOMPONENT", energies, intensities);
  properties->AddConstProperty("SCINTILLATIONYIELD", 10000.0); // per MeV
  properties->AddConstProperty("RESOLUTIONSCALE", 1.0);
  properties->AddConstProperty("FASTTIMECONSTANT", 2.1); // ns
  plastic->SetMaterialPropertiesTable(properties);
  saturation.SetBirksConstant(plastic, 0.126); // mm/MeV
  process = std::make_unique<ZqScintillation>();
  process->SetSaturationModel(&saturation);

  step =
      std::make_unique<ZqStepDriver>(ZqMuonMinus::Definition(), 1000.0, plastic,
                                     CLHEP::Hep3Vector(0, 0, 0), CLHEP::Hep3Vector(0, 0, 1), 10.0);
  step->SetEnergyLoss(2.0); // MeV, about the loss of a 1 GeV muon in 1 cm
  volume = std::make_unique<ZqBenchmarkVolume>(plastic);
  step->SetTouchableHandle(volume->touchable);
  harness = {process.get(), &step->GetTrack(), &step->GetStep()};
  harness.Calibrate(20);
}

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void BM_ScintillationPostStepDoIt(benchmark::State& state) {
  TheSetup().harness.RunPostStepDoIt(state, false);
}
BENCHMARK(BM_ScintillationPostStepDoIt)->Unit(benchmark::kMicrosecond);

void BM_ScintillationPostStepDoItRecords(benchmark::State& state) {
  TheSetup().harness.RunPostStepDoIt(state, true);
}
BENCHMARK(BM_ScintillationPostStepDoItRecords)->Unit(benchmark::kMicrosecond);

void BM_ScintillationUniformDraws(benchmark::State& state) {
  TheSetup().harness.RunUniformDraws(state);
}
BENCHMARK(BM_ScintillationUniformDraws)->Unit(benchmark::kMicrosecond);
} // namespace
