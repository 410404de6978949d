// Cost of an optical photon's transport per boundary it meets, against the
// cost of making the photon. BM_CerenkovGeneration times the Cerenkov DoIt of
// a 10 GeV muon's 10 mm step in aerogel (n = 1.05) per photon made;
// BM_OpticalTransport times the transport of photons that leave the first of
// 20 layers of aerogel and air (5 mm each) at 20 degrees and cross every
// interface (Fresnel at each, hardly ever reflected) until they leave the
// world, per boundary met; the "Rayleigh" variant adds aerogel's scattering
// (a 50 mm length: about one scattering a photon here). Each reports its time
// per item and, for the transport, that time over the generation's time per
// photon ("per_crossing_over_generation"), measured in the same process.
#include "zqxrays/host/transport/OpticalTransport.hh"
#include "bench/support/BenchmarkVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedHit.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/host/transport/OpticalSurfaces.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt;
constexpr int kLayers = 20;

ZqMaterial* Optical(const char* name, double index, double rayleigh) {
  ZqMaterial* material =
      ZqMaterial::BuildElementary(name, "Si", 0.2 * CLHEP::g / CLHEP::cm3, kStateSolid);
  auto* properties = new ZqMaterialPropertiesTable();
  properties->AddProperty("RINDEX", {2.0 * eV, 4.0 * eV}, {index, index});
  if (rayleigh > 0.0) {
    properties->AddProperty("RAYLEIGH", {2.0 * eV, 4.0 * eV}, {rayleigh, rayleigh});
  }
  material->SetMaterialPropertiesTable(properties);
  return material;
}

struct Setup {
  ZqMaterial* aerogel = Optical("bench aerogel", 1.05, 0.0);
  ZqMaterial* hazy = Optical("bench hazy aerogel", 1.05, 50.0);
  ZqMaterial* air = Optical("bench air", 1.0003, 0.0);
  std::unique_ptr<ZqCerenkov> cerenkov = std::make_unique<ZqCerenkov>();
  ZqBenchmarkVolume volume{aerogel};
  ZqStepDriver step{ZqMuonMinus::Definition(),  10000.0, aerogel, CLHEP::Hep3Vector(0, 0, 0),
                    CLHEP::Hep3Vector(0, 0, 1), 10.0};
  double generationSeconds = 0.0; // per photon, once BM_CerenkovGeneration ran
  Setup() { step.SetTouchableHandle(volume.touchable); }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_CerenkovGeneration(benchmark::State& state) {
  Setup& s = TheSetup();
  long photons = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ZqParticleChange* change = s.cerenkov->PostStepDoIt(s.step.GetTrack(), s.step.GetStep());
    photons += change->GetNumberOfSecondaries();
    benchmark::DoNotOptimize(change);
  }
  s.generationSeconds = Seconds(start) / static_cast<double>(photons);
  state.counters["ns/photon"] = s.generationSeconds * 1e9;
}
BENCHMARK(BM_CerenkovGeneration)->Unit(benchmark::kMicrosecond);

void BM_OpticalTransport(benchmark::State& state) {
  Setup& s = TheSetup();
  const bool rayleigh = state.range(0) != 0;
  ZqLayeredDetector detector(s.air, 1000.0, 1000.0, 0.5 * kLayers * 5.0 + 1.0,
                             -0.5 * kLayers * 5.0);
  for (int i = 0; i < kLayers; ++i) {
    detector.AddLayer("layer", i % 2 == 0 ? (rayleigh ? s.hazy : s.aerogel) : s.air, 5.0, 1000.0,
                      1000.0);
  }
  ZqTransportSettings settings;
  settings.optical = true;
  const ZqOpticalSurfaces surfaces;
  ZqDetectorSignals signals;
  ZqOpticalTransport transport(detector.GetWorldVolume(), settings, surfaces, signals);
  const double angle = 20.0 * CLHEP::deg;
  const ZqOpticalTransport::Photon photon{{0, 0, -0.5 * kLayers * 5.0 + 2.5},
                                          {std::sin(angle), 0, std::cos(angle)},
                                          {0, 1, 0},
                                          3.0 * eV,
                                          0.0};
  ZqRecordedHit hit;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(transport.Transport(photon, hit));
  }
  const double seconds = Seconds(start);
  const ZqOpticalTransportCounts& counts = transport.GetCounts();
  // Every boundary met: the interfaces crossed or reflected at, and the
  // world's edge each photon leaves through.
  const double boundaries =
      static_cast<double>(counts.transmissions + counts.reflections + counts.escaped);
  const double perBoundary = seconds / boundaries;
  state.counters["boundaries/photon"] = boundaries / static_cast<double>(counts.photons);
  state.counters["ns/boundary"] = perBoundary * 1e9;
  if (s.generationSeconds > 0.0) {
    state.counters["per_crossing_over_generation"] = perBoundary / s.generationSeconds;
  }
}
BENCHMARK(BM_OpticalTransport)->ArgName("Rayleigh")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
