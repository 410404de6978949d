// Base of processes that act at the end of a step and on stopped particles.
// The at-rest limit is the number of interaction lengths left times
// GetMeanLifeTime (ns); the condition it writes (Forced) can ask the host to
// call AtRestDoIt for every stopped particle.
#pragma once

#include "zqxrays/binding/process/VDiscreteProcess.hh"

class ZqVRestDiscreteProcess : public ZqVDiscreteProcess {
public:
  explicit ZqVRestDiscreteProcess(const ZqString& name, ZqProcessType type = fNotDefined);
  ~ZqVRestDiscreteProcess() override;

  ZqParticleChange* AtRestDoIt(const ZqTrack& track, const ZqStep& step) override;
  double AtRestGetPhysicalInteractionLength(const ZqTrack& track,
                                            ZqForceCondition* condition) override;

  virtual double GetMeanLifeTime(const ZqTrack& track, ZqForceCondition* condition) = 0;

protected:
  ZqVRestDiscreteProcess(const ZqVRestDiscreteProcess& master) = default; // a worker instance
};
