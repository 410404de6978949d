/*
 * Turns a mean free path into a step limit in mm and, once the process has acted, drops the drawn
 * count so that the next query draws again.
 */
#include "zqxrays/binding/process/VDiscreteProcess.hh"

#include <cfloat>

ZqVDiscreteProcess::ZqVDiscreteProcess(const ZqString& name, ZqProcessType type)
    : ZqVProcess(name, type) {}

ZqVDiscreteProcess::~ZqVDiscreteProcess() = default;

double ZqVDiscreteProcess::PostStepGetPhysicalInteractionLength(const ZqTrack& track,
                                                                double previousStepSize,
                                                                ZqForceCondition* condition) {
  if (fNumberOfInteractionLengthLeft <= 0.0) {
    ResetNumberOfInteractionLengthLeft();
  }
  *condition = NotForced;
  fCurrentInteractionLength = GetMeanFreePath(track, previousStepSize, condition);
  // DBL_MAX is returned unscaled, since a count above 1 would overflow the product to infinity.
  if (fCurrentInteractionLength < DBL_MAX) {
    return fNumberOfInteractionLengthLeft * fCurrentInteractionLength;
  }
  return DBL_MAX;
}

ZqParticleChange* ZqVDiscreteProcess::PostStepDoIt(const ZqTrack&, const ZqStep&) {
  ClearNumberOfInteractionLengthLeft();
  return fpParticleChange;
}
