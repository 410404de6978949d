/*
 * Adds an at-rest limit in ns to the post-step one; both share the same count of interaction
 * lengths left.
 */
#include "zqxrays/binding/process/VRestDiscreteProcess.hh"

#include <cfloat>

ZqVRestDiscreteProcess::ZqVRestDiscreteProcess(const ZqString& name, ZqProcessType type)
    : ZqVDiscreteProcess(name, type) {}

ZqVRestDiscreteProcess::~ZqVRestDiscreteProcess() = default;

double ZqVRestDiscreteProcess::AtRestGetPhysicalInteractionLength(const ZqTrack& track,
                                                                  ZqForceCondition* condition) {
  // Unlike the post-step query, which keeps a positive count between steps, each at-rest query
  // replaces it.
  ResetNumberOfInteractionLengthLeft();
  *condition = NotForced;
  const double lifeTime = GetMeanLifeTime(track, condition);
  // A count of 0.5 and a lifetime of 2 ns give 1 ns.
  return lifeTime < DBL_MAX ? fNumberOfInteractionLengthLeft * lifeTime : DBL_MAX;
}

ZqParticleChange* ZqVRestDiscreteProcess::AtRestDoIt(const ZqTrack&, const ZqStep&) {
  ClearNumberOfInteractionLengthLeft();
  return fpParticleChange;
}
