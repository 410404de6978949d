// Cost of one photo-absorption coefficient fetch, the only host lookup in the
// XTR media functions (called millions of times while tables are built).
#include "zqxrays/binding/materials/SandiaTable.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {
const ZqMaterial* Material(int which) {
  switch (which) {
  case 0:
    return ZqMaterial::BuildNist("Polyethylene Terephthalate (Mylar)");
  case 1:
    return ZqMaterial::BuildNist("Air, Dry (near sea level)");
  default:
    if (const ZqMaterial* xenon = ZqMaterial::GetMaterial("Xenon gas", false)) {
      return xenon;
    }
    return ZqMaterial::BuildElementary("Xenon gas", "Xe", 5.485 * CLHEP::mg / CLHEP::cm3,
                                       kStateGas);
  }
}

// Energies log-uniform in 1-100 keV, drawn before timing with a fixed seed.
std::vector<double> Energies() {
  CLHEP::HepJamesRandom engine(20240601);
  std::vector<double> energies(4096);
  for (double& energy : energies) {
    energy = 1.0 * CLHEP::keV * std::pow(100.0, engine.flat());
  }
  return energies;
}

void BM_SandiaFetch(benchmark::State& state) {
  const ZqMaterial* material = Material(static_cast<int>(state.range(0)));
  const ZqSandiaTable& table = *material->GetSandiaTable();
  const std::vector<double> energies = Energies();
  const std::size_t mask = energies.size() - 1;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.GetSandiaCofForMaterial(energies[i]));
    i = (i + 1) & mask;
  }
  state.SetLabel(material->GetName());
  state.counters["intervals"] = static_cast<double>(table.GetNumberOfIntervals());
}
BENCHMARK(BM_SandiaFetch)->DenseRange(0, 2);
} // namespace
