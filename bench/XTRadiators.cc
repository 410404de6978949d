// Start-up cost of the seven XTR radiators: BuildPhysicsTable with the default
// grids, without (argument 0) and with (1) angle-for-energy tables. The four
// regular radiators sum discrete modes (50 or 20 per spectral point, and
// resonance angle tables); the gamma-distributed ones and the straw tube
// integrate their stack factors numerically over the angle (672 points per
// spectral point, and 10-point rules for each of the 49 angle intervals of
// every angle table).
// Stack: 100 polypropylene foils of 15 um with 200 um gaps of dry air; the
// straw: a 30 um Kapton wall, 4 mm of xenon, in polypropylene. The second
// argument is the number of table threads; per_1e6_draws is the build's time
// over that of 1e6 ZqFlatRandom calls, timed between the builds.
#include "bench/support/DrawYardstick.hh"
#include "tests/support/RadiatorMedia.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/GammaXTRadiator.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/StrawTubeXTRadiator.hh"
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"
#include "zqxrays/xtr/XTRGammaRadModel.hh"
#include "zqxrays/xtr/XTRRegularRadModel.hh"
#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>

namespace {
ZqLogicalVolume* Envelope() {
  return new ZqLogicalVolume(nullptr, Air(), "Radiator");
}

template <class Radiator> std::unique_ptr<ZqVXTRenergyLoss> MakeRegular() {
  return std::make_unique<Radiator>(Envelope(), Foil(), Air(), 0.015, 0.2, 100);
}
template <class Radiator> std::unique_ptr<ZqVXTRenergyLoss> MakeGamma() {
  return std::make_unique<Radiator>(Envelope(), 20.0, 5.0, Foil(), Air(), 0.015, 0.2, 100);
}
std::unique_ptr<ZqVXTRenergyLoss> MakeStraw() {
  return std::make_unique<ZqStrawTubeXTRadiator>(Envelope(), Kapton(), Xenon(), 0.03, 4.0, Foil(),
                                                 true);
}

// A fresh process per iteration, so that every build appends its angle tables
// to an empty bank; construction is not timed.
void BuildTables(benchmark::State& state, std::unique_ptr<ZqVXTRenergyLoss> (*make)()) {
  if (!ZqCheckYardstick(state)) {
    return;
  }
  std::ostringstream sink; // construction and table messages are not measured
  std::streambuf* console = Zqcout.rdbuf(sink.rdbuf());
  double buildSeconds = 0.0;
  double drawSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto process = make();
    process->SetAngleDistribution(state.range(0) != 0);
    process->SetTableThreads(static_cast<int>(state.range(1)));
    state.ResumeTiming();
    buildSeconds += ZqSecondsOf([&] { process->BuildPhysicsTable(*ZqElectron::Electron()); });
    state.PauseTiming();
    process.reset();
    sink.str("");
    drawSeconds += ZqDrawSeconds(kMillionDraws);
    state.ResumeTiming();
  }
  Zqcout.rdbuf(console);
  state.counters["per_1e6_draws"] = buildSeconds / drawSeconds;
}
} // namespace

BENCHMARK_CAPTURE(BuildTables, RegularXTRadiator, &MakeRegular<ZqRegularXTRadiator>)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildTables, XTRRegularRadModel, &MakeRegular<ZqXTRRegularRadModel>)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildTables, TransparentRegXTRadiator, &MakeRegular<ZqTransparentRegXTRadiator>)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildTables, XTRTransparentRegRadModel, &MakeRegular<ZqXTRTransparentRegRadModel>)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildTables, GammaXTRadiator, &MakeGamma<ZqGammaXTRadiator>)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 8})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildTables, XTRGammaRadModel, &MakeGamma<ZqXTRGammaRadModel>)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 8})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BuildTables, StrawTubeXTRadiator, &MakeStraw)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 8})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_MillionDraws)->Unit(benchmark::kMillisecond);
