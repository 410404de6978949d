// Base of processes that act at the end of a step (post-step). The step limit
// is the number of interaction lengths left times GetMeanFreePath (mm); a mean
// free path of DBL_MAX means the process never limits the step. The force
// condition written by GetMeanFreePath tells the host whether to call the DoIt
// after every step (Forced, StronglyForced) or only when this process wins
// (NotForced).
#pragma once

#include "zqxrays/binding/process/VProcess.hh"

class ZqVDiscreteProcess : public ZqVProcess {
public:
  explicit ZqVDiscreteProcess(const ZqString& name, ZqProcessType type = fNotDefined);
  ~ZqVDiscreteProcess() override;

  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  ZqParticleChange* AlongStepDoIt(const ZqTrack&, const ZqStep&) override { return nullptr; }
  ZqParticleChange* AtRestDoIt(const ZqTrack&, const ZqStep&) override { return nullptr; }
  double AlongStepGetPhysicalInteractionLength(const ZqTrack&, double, double, double&,
                                               ZqGPILSelection*) override {
    return -1.0;
  }
  double AtRestGetPhysicalInteractionLength(const ZqTrack&, ZqForceCondition*) override {
    return -1.0;
  }
  double PostStepGetPhysicalInteractionLength(const ZqTrack& track, double previousStepSize,
                                              ZqForceCondition* condition) override;

  virtual double GetMeanFreePath(const ZqTrack& track, double previousStepSize,
                                 ZqForceCondition* condition) = 0;

protected:
  ZqVDiscreteProcess(const ZqVDiscreteProcess& master) = default; // a worker instance
};
