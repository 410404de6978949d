// The tables of an XTR radiator, built once (ZqXTRTableBuilder, or read back
// from the table cache) and then read, never changed, by every instance of the
// process on every thread, which hold them through
// std::shared_ptr<const ZqXTRTables>.
//
// Per Lorentz-factor bin i (0 <= i < bins; gamma_i = 1 + T_i / m_p with T_i
// node i of the proton grid):
// - the energy table's vector i: over photon energies (a log grid of `nodes`
//   bins), the mean number of XTR photons per mm of radiator above each node;
// - the angle-for-energy bank's table i (when built): per photon-energy node j
//   a vector over theta2 (rad^2) of the relative number of photons of that
//   energy above each node;
// - the global angle table's vector i (on request): photons per crossing above
//   each theta2, all energies.
// All are cumulative from the top: node 0 holds the total, node nodes - 1
// holds 0. The object also holds the grids the tables were built on and the
// cache key of the inputs they were built from.
//
// Lookups shared by the mean free path and the sampler: the bin of a particle
// from its proton-equivalent kinetic energy Tp, and the blend of two bins'
// energy tables, linear in Tp.
#pragma once

#include "zqxrays/binding/cache/TableKey.hh"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class ZqPhysicsLogVector;
class ZqPhysicsTable;

class ZqXTRTables {
public:
  using Table = std::shared_ptr<const ZqPhysicsTable>;

  ZqXTRTables(std::shared_ptr<const ZqPhysicsLogVector> protonGrid,
              std::shared_ptr<const ZqPhysicsLogVector> photonGrid, int bins, int nodes,
              const ZqTableKey::Digest& key);

  // Set while the object is built, before it is shared.
  void SetEnergyTable(Table table) { fEnergyTable = std::move(table); }
  void AppendAngleTables(const std::vector<Table>& tables);
  void SetGlobalAngleTable(Table table) { fGlobalAngleTable = std::move(table); }
  void SetKey(const ZqTableKey::Digest& key) { fKey = key; }

  const ZqPhysicsTable* GetEnergyTable() const { return fEnergyTable.get(); }
  const std::vector<Table>& GetAngleTableBank() const { return fAngleTableBank; }
  const ZqPhysicsTable* GetGlobalAngleTable() const { return fGlobalAngleTable.get(); }
  const ZqPhysicsLogVector& GetProtonEnergyGrid() const { return *fProtonEnergyGrid; }
  const ZqPhysicsLogVector& GetPhotonEnergyGrid() const { return *fPhotonEnergyGrid; }
  int Bins() const { return fBins; }
  int Nodes() const { return fNodes; }
  const ZqTableKey::Digest& Key() const { return fKey; }
  // Whether the tables are those of these grids and sizes.
  bool HasGrids(const ZqPhysicsLogVector* protonGrid, const ZqPhysicsLogVector* photonGrid,
                int bins, int nodes) const;
  // Whether the bank holds a table for every Lorentz-factor bin.
  bool HasAngleBank() const;

  // The smallest bin whose proton kinetic energy exceeds scaledTkin, or bins.
  int FindTkinBin(double scaledTkin) const;
  // The energy-table bins around a particle and their weights, linear in the
  // proton kinetic energy; above the grid the last bin alone (weights 1 and 0),
  // below it the first.
  struct Blend {
    int lower;
    int upper;
    double w1;
    double w2;
  };
  Blend BlendBins(double scaledTkin, int iTkin) const;
  double BlendedEnergyValue(const Blend& blend, int node) const;

private:
  std::shared_ptr<const ZqPhysicsLogVector> fProtonEnergyGrid;
  std::shared_ptr<const ZqPhysicsLogVector> fPhotonEnergyGrid;
  int fBins;
  int fNodes;
  ZqTableKey::Digest fKey;
  Table fEnergyTable;
  std::vector<Table> fAngleTableBank;
  Table fGlobalAngleTable;
};
