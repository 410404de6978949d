// Base of every process the host drives. The host asks each applicable process
// for its proposed step length (the three GetPhysicalInteractionLength
// operations) and then calls the DoIts; a process answers with the particle
// change it embeds.
//
// Interaction-length bookkeeping for discrete processes: the number of
// interaction lengths left is drawn from the thread's engine (ZqFlatRandom) as
// -ln(u) when needed, the host subtracts step / (current interaction length)
// after every step (SubtractNumberOfInteractionLengthLeft), and the process
// clears it when it acts, so that the next query draws afresh.
//
// Threads: a process object, with its particle change, interaction lengths
// and scratch fields, serves one thread at a time. A host that tracks on
// several threads builds each process once (the master, which builds the
// tables) and gives every other thread an instance of its own made by
// CloneForWorker, which shares the master's read-only tables.
//
// The host's services to the processes that tabulate: where a long table build
// reports its progress and how many threads it may use, whether an instance is
// a worker instance, and the record of the reports made once by an instance
// and its worker instances.
#pragma once

#include "zqxrays/binding/support/ReportOnce.hh"
#include "zqxrays/binding/support/TableProgress.hh"
#include "zqxrays/binding/support/Types.hh"

#include <memory>
#include <utility>

class ZqParticleChange;
class ZqParticleDefinition;
class ZqProcessManager;
class ZqStep;
class ZqTrack;

class ZqVProcess {
public:
  explicit ZqVProcess(const ZqString& name = "NoName", ZqProcessType type = fNotDefined);
  virtual ~ZqVProcess();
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

  // A new instance of this process for another thread: the same settings,
  // sharing this instance's read-only tables (built once, not again), with a
  // particle change, interaction lengths and scratch fields of its own; a
  // report made once is made once for both. Null for a process that cannot
  // be shared (the default), and for a class derived from one that can but
  // that does not clone itself (a copy as its base would lose what it adds).
  // Call it on the thread that will use the instance (a process may keep that
  // thread's field propagator), once this instance's tables are built (its
  // BuildPhysicsTable for the particles to be tracked), and keep this instance
  // alive while the clone lives. The clone's BuildPhysicsTable builds nothing
  // that it shares. A class implements it with ZqCloneForWorker (WorkerClone.hh).
  virtual std::unique_ptr<ZqVProcess> CloneForWorker() const { return nullptr; }
  // Whether this instance was made by CloneForWorker.
  bool IsWorkerInstance() const { return fWorkerInstance; }

  // Table builds, as the host wants them: the progress of a long build (steps
  // done of all, from the calling thread; nowhere by default) and the threads
  // it may share its work among (0, the default: one per CPU that the process
  // may use). The tables do
  // not depend on either. A worker instance keeps the threads and reports
  // nowhere.
  void SetTableProgress(ZqTableProgress progress) { fTableProgress = std::move(progress); }
  const ZqTableProgress& GetTableProgress() const { return fTableProgress; }
  void SetTableThreads(int threads) { fTableThreads = threads < 0 ? 0 : threads; }
  int GetTableThreads() const { return fTableThreads; }

  const ZqString& GetProcessName() const { return fProcessName; }
  ZqProcessType GetProcessType() const { return fProcessType; }
  int GetProcessSubType() const { return fProcessSubType; }
  void SetProcessSubType(int subType) { fProcessSubType = subType; }
  int GetVerboseLevel() const { return fVerboseLevel; }
  void SetVerboseLevel(int level) { fVerboseLevel = level; }
  // Set by a host that records every optical photon where it is made and
  // tracks none: the optical processes then add their photons to the particle
  // change as records (ZqParticleChange::AddPhoton), not as tracks. Off by
  // default; a clone for another thread has it as its master.
  void SetPhotonRecords(bool records) { fPhotonRecords = records; }
  bool GetPhotonRecords() const { return fPhotonRecords; }

  double GetNumberOfInteractionLengthLeft() const { return fNumberOfInteractionLengthLeft; }
  // The host's decrement after a step of the given length.
  void SubtractNumberOfInteractionLengthLeft(double stepLength);

protected:
  // For the worker instances of CloneForWorker: the name, type, sub-type,
  // verbosity and table threads of `master` and its record of reports made
  // once; no particle change, no interaction lengths drawn, no progress.
  ZqVProcess(const ZqVProcess& master);

  void ClearNumberOfInteractionLengthLeft();
  // Whether the track starts an event: a primary (parent ID 0) that has not
  // taken a step. A process that carries state from one track to the next
  // forgets it in StartTracking of such a track, so that an event's result
  // does not depend on the events run before it by the same instance (and a
  // run gives the same events however they are split among threads).
  static bool StartsEvent(const ZqTrack& track);

  ZqParticleChange* fpParticleChange = nullptr; // the change the process embeds
  int fVerboseLevel = 0;
  bool fPhotonRecords = false;
  double fNumberOfInteractionLengthLeft = -1.0; // negative: none drawn
  double fCurrentInteractionLength = -1.0;      // mm, of the last query
  // Reports made once (ZqReportOnce::First(code)), by this instance and its
  // worker instances together.
  ZqReportOnce fReportsOnce;

private:
  ZqString fProcessName;
  ZqProcessType fProcessType;
  int fProcessSubType = -1;
  const ZqProcessManager* fProcessManager = nullptr;
  bool fWorkerInstance = false;
  ZqTableProgress fTableProgress;
  int fTableThreads = 0;
};
