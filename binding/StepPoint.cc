/*
 * Reads the volume through the touchable; without one, it is null.
 */
#include "binding/StepPoint.hh"

const ZqVPhysicalVolume* ZqStepPoint::GetPhysicalVolume() const {
  return fTouchable ? fTouchable->GetVolume() : nullptr;
}
