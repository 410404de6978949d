/*
 * Selects a volume's own field manager, or the global one without it, and remembers the choice as
 * current.
 */
#include "binding/PropagatorInField.hh"

#include "binding/LogicalVolume.hh"
#include "binding/VPhysicalVolume.hh"

ZqFieldManager* ZqPropagatorInField::FindAndSetFieldManager(const ZqVPhysicalVolume* volume) {
  ZqFieldManager* local = volume ? volume->GetLogicalVolume()->GetFieldManager() : nullptr;
  fCurrentManager = local ? local : fGlobalManager;
  return fCurrentManager;
}
