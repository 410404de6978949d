/*
 * Looks up the field manager for a volume and remembers it, so GetCurrentFieldManager() reflects
 * the latest lookup and is null before the first.
 */
#include "zqxrays/binding/geometry/PropagatorInField.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"

ZqFieldManager* ZqPropagatorInField::FindAndSetFieldManager(const ZqVPhysicalVolume* volume) {
  ZqFieldManager* local = volume ? volume->GetLogicalVolume()->GetFieldManager() : nullptr;
  fCurrentManager = local ? local : fGlobalManager;
  return fCurrentManager;
}
