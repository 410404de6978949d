/*
 * Hands out one couple per material object from a single process-wide list, searched linearly and
 * extended when a material is new.
 */
#include "zqxrays/binding/materials/ProductionCutsTable.hh"

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"

ZqProductionCutsTable* ZqProductionCutsTable::GetProductionCutsTable() {
  static ZqProductionCutsTable table;
  return &table;
}

// Defined here because destroying the unique_ptr elements needs the complete couple type, which
// the header only forward-declares.
ZqProductionCutsTable::~ZqProductionCutsTable() = default;

const ZqMaterialCutsCouple* ZqProductionCutsTable::GetCouple(const ZqMaterial* material) {
  for (const auto& couple : fCouples) {
    if (couple->GetMaterial() == material) {
      return couple.get();
    }
  }
  // The size is read before the append, so the first couple gets 0 and the third 2, matching its
  // position; returned pointers survive vector growth because only the unique_ptrs move.
  fCouples.push_back(std::make_unique<ZqMaterialCutsCouple>(material, fCouples.size()));
  return fCouples.back().get();
}

const ZqMaterialCutsCouple* ZqProductionCutsTable::GetMaterialCutsCouple(std::size_t index) const {
  return index < fCouples.size() ? fCouples[index].get() : nullptr;
}

int ZqProductionCutsTable::FindCoupleIndex(const std::string& materialName) const {
  for (const auto& couple : fCouples) {
    if (couple->GetMaterial()->GetName() == materialName) {
      return couple->GetIndex();
    }
  }
  return -1;
}
