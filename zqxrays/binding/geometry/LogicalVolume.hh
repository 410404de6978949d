// A solid filled with a material, optionally in a region and with a field
// manager, holding the placements of its daughters. It owns none of these:
// the geometry's builder owns solids and volumes (see the run setup), except
// that an XTR process owns the radiator envelope it is given.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <vector>

class ZqFieldManager;
class ZqMaterial;
class ZqMaterialCutsCouple;
class ZqRegion;
class ZqVPhysicalVolume;
class ZqVSolid;

class ZqLogicalVolume {
public:
  ZqLogicalVolume(ZqVSolid* solid, const ZqMaterial* material, const ZqString& name);
  ZqLogicalVolume(const ZqLogicalVolume&) = delete;
  ZqLogicalVolume& operator=(const ZqLogicalVolume&) = delete;

  const ZqString& GetName() const { return fName; }
  ZqVSolid* GetSolid() const { return fSolid; }
  const ZqMaterial* GetMaterial() const { return fMaterial; }
  // The couple of this volume's material (created with the volume).
  const ZqMaterialCutsCouple* GetMaterialCutsCouple() const { return fCouple; }

  const ZqRegion* GetRegion() const { return fRegion; }
  void SetRegion(const ZqRegion* region) { fRegion = region; }
  ZqFieldManager* GetFieldManager() const { return fFieldManager; }
  void SetFieldManager(ZqFieldManager* manager) { fFieldManager = manager; }

  void AddDaughter(ZqVPhysicalVolume* daughter) { fDaughters.push_back(daughter); }
  std::size_t GetNoDaughters() const { return fDaughters.size(); }
  ZqVPhysicalVolume* GetDaughter(std::size_t i) const { return fDaughters[i]; }

private:
  ZqString fName;
  ZqVSolid* fSolid;
  const ZqMaterial* fMaterial;
  const ZqMaterialCutsCouple* fCouple;
  const ZqRegion* fRegion = nullptr;
  ZqFieldManager* fFieldManager = nullptr;
  std::vector<ZqVPhysicalVolume*> fDaughters;
};
