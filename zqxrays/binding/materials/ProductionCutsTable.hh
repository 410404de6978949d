// The material-cuts couples in index order. A couple is created for a material
// the first time a volume of that material is made (or GetCouple is asked),
// during set-up; the table is only read while events run.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ZqMaterial;
class ZqMaterialCutsCouple;

class ZqProductionCutsTable {
public:
  static ZqProductionCutsTable* GetProductionCutsTable();
  ~ZqProductionCutsTable();

  // The couple of this material, created on first request.
  const ZqMaterialCutsCouple* GetCouple(const ZqMaterial* material);
  std::size_t GetTableSize() const { return fCouples.size(); }
  const ZqMaterialCutsCouple* GetMaterialCutsCouple(std::size_t index) const;
  // The index of the first couple whose material has exactly this name, or -1.
  int FindCoupleIndex(const std::string& materialName) const;

private:
  ZqProductionCutsTable() = default;
  std::vector<std::unique_ptr<ZqMaterialCutsCouple>> fCouples;
};
