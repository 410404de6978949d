#include "zqxrays/xtr/tables/XTRTables.hh"

#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

ZqXTRTables::ZqXTRTables(std::shared_ptr<const ZqPhysicsLogVector> protonGrid,
                         std::shared_ptr<const ZqPhysicsLogVector> photonGrid, int bins, int nodes,
                         const ZqTableKey::Digest& key)
    : fProtonEnergyGrid(std::move(protonGrid)), fPhotonEnergyGrid(std::move(photonGrid)),
      fBins(bins), fNodes(nodes), fKey(key) {}

void ZqXTRTables::AppendAngleTables(const std::vector<Table>& tables) {
  fAngleTableBank.insert(fAngleTableBank.end(), tables.begin(), tables.end());
}

bool ZqXTRTables::HasGrids(const ZqPhysicsLogVector* protonGrid,
                           const ZqPhysicsLogVector* photonGrid, int bins, int nodes) const {
  return fProtonEnergyGrid.get() == protonGrid && fPhotonEnergyGrid.get() == photonGrid &&
         fBins == bins && fNodes == nodes;
}

bool ZqXTRTables::HasAngleBank() const {
  return fAngleTableBank.size() >= static_cast<std::size_t>(fBins);
}

int ZqXTRTables::FindTkinBin(double scaledTkin) const {
  int i = 0;
  while (i < fBins && fProtonEnergyGrid->Energy(static_cast<std::size_t>(i)) <= scaledTkin) {
    ++i;
  }
  return i;
}

ZqXTRTables::Blend ZqXTRTables::BlendBins(double scaledTkin, int iTkin) const {
  if (iTkin >= fBins) {
    // Above the last node the last bin is used alone.
    return {fBins - 1, fBins - 1, 1.0, 0.0};
  }
  if (iTkin <= 0) {
    // Below the grid (no XTR in tracking): a direct caller gets the first bin.
    return {0, 0, 1.0, 0.0};
  }
  const double low = fProtonEnergyGrid->Energy(static_cast<std::size_t>(iTkin - 1));
  const double high = fProtonEnergyGrid->Energy(static_cast<std::size_t>(iTkin));
  return {iTkin - 1, iTkin, (high - scaledTkin) / (high - low), (scaledTkin - low) / (high - low)};
}

double ZqXTRTables::BlendedEnergyValue(const Blend& blend, int node) const {
  const auto j = static_cast<std::size_t>(node);
  return blend.w1 * (*(*fEnergyTable)(static_cast<std::size_t>(blend.lower)))(j) +
         blend.w2 * (*(*fEnergyTable)(static_cast<std::size_t>(blend.upper)))(j);
}
