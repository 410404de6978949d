// A process that only has a name: the creator of photons that a test records
// by hand, for observers that look a creator up by its name.
#pragma once

#include "zqxrays/binding/process/VDiscreteProcess.hh"

#include <cfloat>

class NamedProcess : public ZqVDiscreteProcess {
public:
  explicit NamedProcess(const ZqString& name) : ZqVDiscreteProcess(name) {}
  double GetMeanFreePath(const ZqTrack&, double, ZqForceCondition*) override { return DBL_MAX; }
};
