#include "zqxrays/binding/process/VProcess.hh"

#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"

#include <cfloat>
#include <cmath>

ZqVProcess::ZqVProcess(const ZqString& name, ZqProcessType type)
    : fProcessName(name), fProcessType(type) {}

ZqVProcess::ZqVProcess(const ZqVProcess& master)
    : fVerboseLevel(master.fVerboseLevel), fPhotonRecords(master.fPhotonRecords),
      fReportsOnce(master.fReportsOnce), fProcessName(master.fProcessName),
      fProcessType(master.fProcessType), fProcessSubType(master.fProcessSubType),
      fWorkerInstance(true), fTableThreads(master.fTableThreads) {}

ZqVProcess::~ZqVProcess() = default;

bool ZqVProcess::StartsEvent(const ZqTrack& track) {
  return track.GetParentID() == 0 && track.GetCurrentStepNumber() == 0;
}

void ZqVProcess::StartTracking(ZqTrack*) {
  fNumberOfInteractionLengthLeft = -1.0;
  fCurrentInteractionLength = -1.0;
}

void ZqVProcess::EndTracking() {}

void ZqVProcess::ResetNumberOfInteractionLengthLeft() {
  fNumberOfInteractionLengthLeft = -std::log(ZqFlatRandom());
}

void ZqVProcess::ClearNumberOfInteractionLengthLeft() {
  fNumberOfInteractionLengthLeft = -1.0;
  fCurrentInteractionLength = -1.0;
}

void ZqVProcess::SubtractNumberOfInteractionLengthLeft(double stepLength) {
  // With no count drawn, or no finite positive length to divide by, there is nothing to reduce.
  if (fNumberOfInteractionLengthLeft < 0.0 || fCurrentInteractionLength <= 0.0 ||
      fCurrentInteractionLength >= DBL_MAX) {
    return;
  }
  // A count of 2 with a length of 10 mm leaves 1.5 after a 5 mm step.
  fNumberOfInteractionLengthLeft -= stepLength / fCurrentInteractionLength;
  if (fNumberOfInteractionLengthLeft < 0.0) {
    // The step overshot the interaction point by rounding only: act at once.
    fNumberOfInteractionLengthLeft = 0.0;
  }
}

void ZqVProcess::DumpInfo() const {
  Zqcout << "Process Name " << fProcessName << "\n  Process Type " << fProcessType << "\n  SubType "
         << fProcessSubType << std::endl;
}
