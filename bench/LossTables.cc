// Lookup cost of the energy-loss tables: dE/dx and range of a proton and an
// electron in water at energies spread over the grid. Tables are built before
// the timed loops.
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

const ZqMaterialCutsCouple* Water() {
  return ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(
      ZqMaterial::BuildNist("Water, Liquid"));
}

// 64 energies from 10 keV to 10 GeV, visited in a scattered order so that the
// vectors' last-lookup cache rarely helps.
std::vector<double> Energies() {
  std::vector<double> energies;
  for (int i = 0; i < 64; ++i) {
    energies.push_back(1.0e-2 * std::pow(10.0, 6.0 * ((i * 37) % 64) / 63.0));
  }
  return energies;
}

template <class Lookup>
void Run(benchmark::State& state, const ZqParticleDefinition* particle, Lookup lookup) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const ZqMaterialCutsCouple* water = Water();
  manager->GetRange(particle, 1.0, water); // build outside the timed loop
  const std::vector<double> energies = Energies();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize((manager->*lookup)(particle, energies[i], water));
    i = (i + 1) % energies.size();
  }
}

void BM_ProtonDEDX(benchmark::State& state) {
  Run(state, ZqProton::Definition(), &ZqLossTableManager::GetDEDX);
}
BENCHMARK(BM_ProtonDEDX);

void BM_ProtonRange(benchmark::State& state) {
  Run(state, ZqProton::Definition(), &ZqLossTableManager::GetRange);
}
BENCHMARK(BM_ProtonRange);

void BM_ElectronRange(benchmark::State& state) {
  Run(state, ZqElectron::Definition(), &ZqLossTableManager::GetRange);
}
BENCHMARK(BM_ElectronRange);

void BM_ProtonEnergyFromRange(benchmark::State& state) {
  Run(state, ZqProton::Definition(), &ZqLossTableManager::GetEnergy);
}
BENCHMARK(BM_ProtonEnergyFromRange);

} // namespace
