// Cost of Cerenkov photon generation against the cost of the uniform numbers it
// consumes: a 10 GeV muon making a 10 mm step in water (index 1.33 to 1.345
// between 2 and 3.5 eV, about 240 photons per step). BM_CerenkovPostStepDoIt
// reports photons per second; BM_CerenkovUniformDraws draws, from the same
// static engine, as many numbers per iteration as one DoIt consumes on average
// (counted beforehand), and reports the same photon rate for them alone.
#include "optical/Cerenkov.hh"
#include "binding/DynamicParticle.hh"
#include "binding/Element.hh"
#include "binding/Material.hh"
#include "binding/MaterialPropertiesTable.hh"
#include "binding/MuonMinus.hh"
#include "binding/ParticleChange.hh"
#include "binding/ProductionCutsTable.hh"
#include "binding/Sampling.hh"
#include "binding/Step.hh"
#include "binding/Track.hh"
#include "tests/support/CountingEngine.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {
constexpr double eV = 1e-6;                  // MeV
constexpr double kSpeedOfLight = 299.792458; // mm/ns

struct Setup {
  ZqMaterial* water;
  std::unique_ptr<ZqCerenkov> process;
  ZqStep step;
  std::unique_ptr<ZqTrack> track;
  double photonsPerDoIt = 0.0;
  double drawsPerDoIt = 0.0;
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

    const ZqParticleDefinition* muon = ZqMuonMinus::Definition();
    const double t = 10000.0; // MeV
    auto* particle = new ZqDynamicParticle(muon, {0, 0, 1}, t);
    const double velocity = particle->GetBeta() * kSpeedOfLight;
    s.track = std::make_unique<ZqTrack>(particle, 0.0, CLHEP::Hep3Vector(0, 0, 10));
    const ZqMaterialCutsCouple* couple =
        ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(s.water);
    for (ZqStepPoint* point : {s.step.GetPreStepPoint(), s.step.GetPostStepPoint()}) {
      point->SetVelocity(velocity);
      point->SetMaterial(s.water);
      point->SetMaterialCutsCouple(couple);
    }
    s.step.GetPostStepPoint()->SetPosition({0, 0, 10});
    s.step.SetStepLength(10.0);
    s.track->SetStep(&s.step);

    // Average photons and uniform numbers per DoIt.
    constexpr int kSteps = 2000;
    CountingEngine counter(2024);
    ScopedEngine scoped(counter);
    long photons = 0;
    for (int i = 0; i < kSteps; ++i) {
      photons += s.process->PostStepDoIt(*s.track, s.step)->GetNumberOfSecondaries();
    }
    s.photonsPerDoIt = static_cast<double>(photons) / kSteps;
    s.drawsPerDoIt = static_cast<double>(counter.Draws()) / kSteps;
    return s;
  }();
  return setup;
}

void BM_CerenkovPostStepDoIt(benchmark::State& state) {
  Setup& s = TheSetup();
  long photons = 0;
  for (auto _ : state) {
    ZqParticleChange* change = s.process->PostStepDoIt(*s.track, s.step);
    photons += change->GetNumberOfSecondaries();
    benchmark::DoNotOptimize(change);
  }
  state.counters["photons/s"] =
      benchmark::Counter(static_cast<double>(photons), benchmark::Counter::kIsRate);
  state.counters["photons/DoIt"] = s.photonsPerDoIt;
  state.counters["draws/photon"] = s.drawsPerDoIt / s.photonsPerDoIt;
}
BENCHMARK(BM_CerenkovPostStepDoIt)->Unit(benchmark::kMicrosecond);

void BM_CerenkovUniformDraws(benchmark::State& state) {
  Setup& s = TheSetup();
  const long draws = std::lround(s.drawsPerDoIt);
  for (auto _ : state) {
    double sum = 0.0;
    for (long i = 0; i < draws; ++i) {
      sum += ZqFlatRandom();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["photons/s"] = benchmark::Counter(
      s.photonsPerDoIt * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draws/DoIt"] = static_cast<double>(draws);
}
BENCHMARK(BM_CerenkovUniformDraws)->Unit(benchmark::kMicrosecond);
} // namespace
