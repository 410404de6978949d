// Cost of the synchrotron photon energy (Chebyshev inverse and table scan),
// of one emission and of one quadrature-based spectral value. The photon
// energies also report their time in ZqFlatRandom calls (draws_per_call).
#include "bench/support/DrawYardstick.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/UniformMagField.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <benchmark/benchmark.h>

namespace {
using ZqPhysicalConstants::kTesla;
constexpr double kGamma = 1e4;

void BM_InvSynFracInt(benchmark::State& state) {
  // Spread over the four fit ranges.
  const double xs[] = {0.3, 0.8, 0.95, 0.99995};
  std::size_t i = 0;
  ZqRunInDraws(
      state, [&] { benchmark::DoNotOptimize(ZqSynchrotronRadiation::InvSynFracInt(xs[i++ & 3])); });
}
BENCHMARK(BM_InvSynFracInt);
BENCHMARK(BM_MillionDraws)->Unit(benchmark::kMillisecond);

void BM_ChebyshevRandomEnergy(benchmark::State& state) {
  ZqSynchrotronRadiation process;
  process.SetVerboseLevel(0);
  ZqRunInDraws(state, [&] { benchmark::DoNotOptimize(process.GetRandomEnergySR(kGamma, kTesla)); });
}
BENCHMARK(BM_ChebyshevRandomEnergy);

void BM_TableRandomEnergy(benchmark::State& state) {
  ZqSynchrotronRadiationInMat process;
  for (auto _ : state) {
    benchmark::DoNotOptimize(process.GetRandomEnergySR(kGamma, kTesla));
  }
}
BENCHMARK(BM_TableRandomEnergy);

// Synchrotron light needs no medium; the step is made in a thin gas.
const ZqMaterial* Vacuum() {
  static const ZqMaterial* const vacuum =
      ZqMaterial::BuildFromFormula("Vacuum", "H2", 1e-25 * CLHEP::g / CLHEP::cm3, kStateGas);
  return vacuum;
}

// One emission by either process: field lookup, energy, angle, photon.
template <class Process> void BM_PostStepDoIt(benchmark::State& state) {
  ZqUniformMagField field(CLHEP::Hep3Vector(0, 1, 0) * kTesla);
  ZqTransportationManager::GetTransportationManager()->SetWorldField(&field);
  Process process;
  process.SetVerboseLevel(0);
  const double mass = ZqElectron::Definition()->GetPDGMass();
  ZqStepDriver driver(ZqElectron::Definition(), (kGamma - 1) * mass, Vacuum(), {0, 0, 0}, {0, 0, 1},
                      1.0);
  const ZqTrack& track = driver.GetTrack();
  const ZqStep& step = driver.GetStep();
  for (auto _ : state) {
    benchmark::DoNotOptimize(process.PostStepDoIt(track, step));
  }
  ZqTransportationManager::GetTransportationManager()->SetWorldField(nullptr);
}
BENCHMARK_TEMPLATE(BM_PostStepDoIt, ZqSynchrotronRadiation);
BENCHMARK_TEMPLATE(BM_PostStepDoIt, ZqSynchrotronRadiationInMat);

void BM_IntProbQuadrature(benchmark::State& state) {
  ZqSynchrotronRadiationInMat process;
  for (auto _ : state) {
    benchmark::DoNotOptimize(process.GetIntProbSR(1.0));
  }
}
BENCHMARK(BM_IntProbQuadrature);
} // namespace
