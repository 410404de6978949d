// Start-up cost of the XTR process: BuildPhysicsTable of the single-interface
// base process with the default grids (50 Lorentz factors x 49 photon-energy
// intervals x 10 points x 672 angle points, about 16.5 million stack factors).
// Radiator: 100 polypropylene foils of 15 um with 200 um gaps of dry air. The
// argument is the number of table threads; per_1e6_draws is the build's time
// over that of 1e6 ZqFlatRandom calls, timed between the builds.
#include "zqxrays/xtr/VXTRenergyLoss.hh"
#include "bench/support/DrawYardstick.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/support/Ios.hh"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {
constexpr double kStackFactorCalls = 50.0 * 49 * 10 * 672; // evaluations per build

void BM_BuildPhysicsTable(benchmark::State& state) {
  const ZqMaterial* foil = ZqMaterial::BuildNist("Polypropylene");
  const ZqMaterial* gas = ZqMaterial::BuildNist("Air, Dry (near sea level)");
  if (!ZqCheckYardstick(state)) {
    return;
  }
  std::ostringstream sink; // the construction and table messages are not part of the measurement
  std::streambuf* console = Zqcout.rdbuf(sink.rdbuf());
  auto* envelope = new ZqLogicalVolume(nullptr, gas, "Radiator");
  ZqVXTRenergyLoss process(envelope, foil, gas, 0.015, 0.2, 100, "XTRenergyLoss");
  process.SetTableThreads(static_cast<int>(state.range(0)));
  double buildSeconds = 0.0;
  double drawSeconds = 0.0;
  for (auto _ : state) {
    buildSeconds += ZqSecondsOf([&] { process.BuildPhysicsTable(*ZqElectron::Electron()); });
    state.PauseTiming();
    sink.str("");
    drawSeconds += ZqDrawSeconds(kMillionDraws);
    state.ResumeTiming();
  }
  Zqcout.rdbuf(console);
  state.counters["per_1e6_draws"] = buildSeconds / drawSeconds;
  // Time per stack-factor evaluation (an inverted rate of evaluations).
  state.counters["time_per_stack_factor"] =
      benchmark::Counter(kStackFactorCalls, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_BuildPhysicsTable)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_MillionDraws)->Unit(benchmark::kMillisecond);
