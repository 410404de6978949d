#include "zqxrays/transition/ForwardXrayTables.hh"

#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <algorithm>
#include <utility>

ZqForwardXrayTables::ZqForwardXrayTables(Table energies, Table angles,
                                         std::shared_ptr<const ZqPhysicsLogVector> protonGrid,
                                         int bins, int nodes, const ZqTableKey::Digest& key)
    : fEnergyIntegralTable(std::move(energies)), fAngleIntegralTable(std::move(angles)),
      fProtonEnergyGrid(std::move(protonGrid)), fBins(bins), fNodes(nodes), fKey(key) {}

int ZqForwardXrayTables::FindBin(const ZqPhysicsLogVector& grid, int bins, double protonTkin) {
  const int gridBins = std::min(bins, static_cast<int>(grid.GetVectorLength()));
  int bin = 0;
  while (bin < gridBins && grid.Energy(static_cast<std::size_t>(bin)) <= protonTkin) {
    ++bin;
  }
  return bin;
}

bool ZqForwardXrayTables::HasEntries(int t, bool both) const {
  const int last = both ? t + 1 : t;
  if (t < 0 || static_cast<std::size_t>(last) >= fEnergyIntegralTable->size() ||
      static_cast<std::size_t>(last) >= fAngleIntegralTable->size()) {
    return false;
  }
  for (int entry = t; entry <= last; ++entry) {
    for (const ZqPhysicsTable* table : {fEnergyIntegralTable.get(), fAngleIntegralTable.get()}) {
      const ZqPhysicsVector* vector = (*table)[static_cast<std::size_t>(entry)];
      if (vector == nullptr || vector->GetVectorLength() < static_cast<std::size_t>(fNodes)) {
        return false;
      }
    }
  }
  return true;
}
