// A material together with its production cuts, as the host tabulates physics
// per couple. The stand-in host has one couple per material used.
#pragma once

#include <cstddef>

class ZqMaterial;

class ZqMaterialCutsCouple {
public:
  ZqMaterialCutsCouple(const ZqMaterial* material, std::size_t index)
      : fMaterial(material), fIndex(index) {}
  ZqMaterialCutsCouple(const ZqMaterialCutsCouple&) = delete;
  ZqMaterialCutsCouple& operator=(const ZqMaterialCutsCouple&) = delete;

  const ZqMaterial* GetMaterial() const { return fMaterial; }
  int GetIndex() const { return static_cast<int>(fIndex); }

private:
  const ZqMaterial* fMaterial;
  std::size_t fIndex;
};
