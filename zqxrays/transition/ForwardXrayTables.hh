// The tables of forward X-ray transition radiation between two media, built
// once (ZqForwardXrayTR::BuildXrayTRtables, or read back from the table cache)
// and then read, never changed, by every instance of the process on every
// thread, which hold them through std::shared_ptr<const ZqForwardXrayTables>.
//
// Two tables, of photon energies and of squared angles: entry k (k < bins)
// holds Lorentz-factor bin k for the crossing from the couple of lower index
// into the couple of higher index, entry bins + k the opposite crossing. Node m
// of a vector holds the number of photons between its abscissa and that of
// node nodes - 1 (0 there). The object keeps the proton grid of the bins, the
// class-wide settings read when the tables were built (bins and nodes) and the
// cache key of the inputs they were built from.
#pragma once

#include "zqxrays/binding/cache/TableKey.hh"

#include <memory>

class ZqPhysicsLogVector;
class ZqPhysicsTable;

class ZqForwardXrayTables {
public:
  using Table = std::shared_ptr<const ZqPhysicsTable>;

  ZqForwardXrayTables(Table energies, Table angles,
                      std::shared_ptr<const ZqPhysicsLogVector> protonGrid, int bins, int nodes,
                      const ZqTableKey::Digest& key);

  const ZqPhysicsTable& GetEnergyIntegralTable() const { return *fEnergyIntegralTable; }
  const ZqPhysicsTable& GetAngleIntegralTable() const { return *fAngleIntegralTable; }
  const ZqPhysicsLogVector& GetProtonEnergyGrid() const { return *fProtonEnergyGrid; }
  int Bins() const { return fBins; }
  int Nodes() const { return fNodes; }
  const ZqTableKey::Digest& Key() const { return fKey; }

  // The Lorentz-factor bin of a proton-equivalent kinetic energy: the first
  // node of the grid (of its first `bins` nodes) above it, or the number of
  // those nodes above the grid.
  int FindBin(double protonTkin) const { return FindBin(*fProtonEnergyGrid, fBins, protonTkin); }
  static int FindBin(const ZqPhysicsLogVector& grid, int bins, double protonTkin);
  // Whether entries t (and t + 1 when both) exist in both tables with all nodes.
  bool HasEntries(int t, bool both) const;

private:
  Table fEnergyIntegralTable;
  Table fAngleIntegralTable;
  std::shared_ptr<const ZqPhysicsLogVector> fProtonEnergyGrid;
  int fBins;
  int fNodes;
  ZqTableKey::Digest fKey;
};
