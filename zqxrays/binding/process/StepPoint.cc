/*
 * Finds the volume through the touchable; an empty handle gives null.
 */
#include "zqxrays/binding/process/StepPoint.hh"

const ZqVPhysicalVolume* ZqStepPoint::GetPhysicalVolume() const {
  return fTouchable ? fTouchable->GetVolume() : nullptr;
}
