/*
 * Sets up a volume and fetches its material's couple at construction; a null material leaves the
 * couple null.
 */
#include "zqxrays/binding/geometry/LogicalVolume.hh"

#include "zqxrays/binding/materials/ProductionCutsTable.hh"

ZqLogicalVolume::ZqLogicalVolume(ZqVSolid* solid, const ZqMaterial* material, const ZqString& name)
    : fName(name), fSolid(solid), fMaterial(material),
      fCouple(material ? ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(material)
                       : nullptr) {}
