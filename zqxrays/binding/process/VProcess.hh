// Base of every process the host drives. The host asks each applicable process
// for its proposed step length (the three GetPhysicalInteractionLength
// operations) and then calls the DoIts; a process answers with the particle
// change it embeds.
//
// Interaction-length bookkeeping for discrete processes: the number of
// interaction lengths left is drawn from the static engine as -ln(u) when
// needed, the host subtracts step / (current interaction length) after every
// step (SubtractNumberOfInteractionLengthLeft), and the process clears it when
// it acts, so that the next query draws afresh.
#pragma once

#include "zqxrays/binding/support/Types.hh"

class ZqParticleChange;
class ZqParticleDefinition;
class ZqProcessManager;
class ZqStep;
class ZqTrack;

class ZqVProcess {
public:
  explicit ZqVProcess(const ZqString& name = "NoName", ZqProcessType type = fNotDefined);
  virtual ~ZqVProcess();
  ZqVProcess(const ZqVProcess&) = delete;
  ZqVProcess& operator=(const ZqVProcess&) = delete;

  virtual ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) = 0;
  virtual ZqParticleChange* AlongStepDoIt(const ZqTrack& track, const ZqStep& step) = 0;
  virtual ZqParticleChange* AtRestDoIt(const ZqTrack& track, const ZqStep& step) = 0;
  virtual double AlongStepGetPhysicalInteractionLength(const ZqTrack& track,
                                                       double previousStepSize,
                                                       double currentMinimumStep,
                                                       double& proposedSafety,
                                                       ZqGPILSelection* selection) = 0;
  virtual double AtRestGetPhysicalInteractionLength(const ZqTrack& track,
                                                    ZqForceCondition* condition) = 0;
  virtual double PostStepGetPhysicalInteractionLength(const ZqTrack& track, double previousStepSize,
                                                      ZqForceCondition* condition) = 0;
  virtual bool IsApplicable(const ZqParticleDefinition&) { return true; }
  virtual void BuildPhysicsTable(const ZqParticleDefinition&) {}
  virtual void PreparePhysicsTable(const ZqParticleDefinition&) {}
  virtual bool StorePhysicsTable(const ZqParticleDefinition*, const ZqString&, bool) {
    return true;
  }
  virtual bool RetrievePhysicsTable(const ZqParticleDefinition*, const ZqString&, bool) {
    return false;
  }
  // Called when a new track starts; forgets the interaction lengths left.
  virtual void StartTracking(ZqTrack* track);
  virtual void EndTracking();
  virtual void SetProcessManager(const ZqProcessManager* manager) { fProcessManager = manager; }
  virtual const ZqProcessManager* GetProcessManager() { return fProcessManager; }
  // Draws a new number of interaction lengths left, -ln(u).
  virtual void ResetNumberOfInteractionLengthLeft();
  virtual void DumpInfo() const;

  const ZqString& GetProcessName() const { return fProcessName; }
  ZqProcessType GetProcessType() const { return fProcessType; }
  int GetProcessSubType() const { return fProcessSubType; }
  void SetProcessSubType(int subType) { fProcessSubType = subType; }
  int GetVerboseLevel() const { return fVerboseLevel; }
  void SetVerboseLevel(int level) { fVerboseLevel = level; }

  double GetNumberOfInteractionLengthLeft() const { return fNumberOfInteractionLengthLeft; }
  double GetCurrentInteractionLength() const { return fCurrentInteractionLength; }
  // The host's decrement after a step of the given length.
  void SubtractNumberOfInteractionLengthLeft(double stepLength);

protected:
  void ClearNumberOfInteractionLengthLeft();

  ZqParticleChange* fpParticleChange = nullptr; // the change the process embeds
  int fVerboseLevel = 0;
  double fNumberOfInteractionLengthLeft = -1.0; // negative: none drawn
  double fCurrentInteractionLength = -1.0;      // mm, of the last query

private:
  ZqString fProcessName;
  ZqProcessType fProcessType;
  int fProcessSubType = -1;
  const ZqProcessManager* fProcessManager = nullptr;
};
