// Tracks one track through the geometry, step by step, until it stops, dies,
// leaves the world or is suspended by a process.
//
// One step:
//  1. The pre-step point is the track's present state.
//  2. Every process proposes a post-step length (discrete processes: mean free
//     path times interaction lengths left) with a force condition, and an
//     along-step length; the continuous energy loss limits the step to a
//     fraction (kDefaultRangeFraction) of the residual range, but not below a
//     final range (kDefaultFinalRange), within which one step ends the range:
//     the steps shorten towards the end of the range, where the stopping power
//     rises, so that what depends on the loss along a step (Birks saturation,
//     the stopping power at the step's start) resolves it. In a magnetic field
//     the sagitta of the chord stays below kMaxSagitta. The navigator gives the
//     distance to the next boundary (along the chord in a field).
//  3. The particle moves (helix in a field), loses energy by the range table
//     (charged particles in matter only), the post-step point is filled and the
//     track takes the post-step position, time and touchable. The step's total
//     energy deposit is the collision part of the loss (the energy difference
//     of the loss tables' collision energy, ZqLossTableManager); the rest,
//     bremsstrahlung, leaves as photons that this host does not follow.
//  4. Every process's interaction lengths left are decreased by the step, the
//     along-step DoIts run, then the post-step DoIts in registration order:
//     Forced and StronglyForced processes after every step, a NotForced one
//     when it limited the step. Each particle change is applied in turn; a
//     DoIt that makes more secondaries than a particle change holds at once
//     hands them over in batches while it runs (ZqStep's batch handler).
// A particle whose kinetic energy reaches 0 is stopped: the at-rest processes
// (shortest time wins; Forced ones always) act and the track is killed.
//
// Threads: a stepping manager and the processes it drives serve one thread
// (the one whose navigator it is given); GetTracking names the one at work on
// the calling thread.
#pragma once

#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/support/ReportOnce.hh"
#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <cfloat>

#include <functional>
#include <memory>
#include <vector>

class ZqNavigator;
class ZqParticleChange;
struct ZqGeneratedPhoton;
class ZqParticleDefinition;
struct ZqOpticalGenstep;
class ZqTrack;
class ZqVProcess;

class ZqSteppingManager {
public:
  // Receives each secondary as it is created, with the step that created it;
  // parent ID and creator process are set, the track ID is the receiver's.
  using SecondaryHandler = std::function<void(std::unique_ptr<ZqTrack>, const ZqStep&)>;
  // Receives the photon records of a process's particle change (optical
  // photons made without tracks, ZqVProcess::SetPhotonRecords), all of one
  // DoIt at once, with that process and the step.
  using PhotonHandler =
      std::function<void(const std::vector<ZqGeneratedPhoton>&, const ZqVProcess&, const ZqStep&)>;
  // Receives each generation record a process handed over in place of photon
  // tracks, with that process and the step.
  using GenstepHandler =
      std::function<void(const ZqOpticalGenstep&, const ZqVProcess&, const ZqStep&)>;
  // Called after every step, once all DoIts were applied.
  using StepAction = std::function<void(const ZqTrack&, const ZqStep&)>;

  static constexpr double kMaxSagitta = 0.01;          // mm, chord-to-helix distance in a field
  static constexpr double kDefaultRangeFraction = 0.2; // largest part of the range a step takes
  static constexpr double kDefaultFinalRange = 0.01;   // mm, range below which a step may end it
  static constexpr long kDefaultMaxSteps = 1000000;    // steps per track before it is killed

  explicit ZqSteppingManager(ZqNavigator* navigator);
  // Its step hands batches of secondaries to this stepping manager.
  ZqSteppingManager(const ZqSteppingManager&) = delete;
  ZqSteppingManager& operator=(const ZqSteppingManager&) = delete;

  void SetSecondaryHandler(SecondaryHandler handler) { fSecondaryHandler = std::move(handler); }
  void SetPhotonHandler(PhotonHandler handler) { fPhotonHandler = std::move(handler); }
  void SetGenstepHandler(GenstepHandler handler) { fGenstepHandler = std::move(handler); }
  void SetStepAction(StepAction action) { fStepAction = std::move(action); }
  void SetMaxStepsPerTrack(long maxSteps) { fMaxSteps = maxSteps; }
  // The step limit of the continuous loss: at most `fraction` (0 < fraction
  // <= 1) of the residual range, but at least `finalRange` (mm, above 0),
  // within which the step ends the range.
  void SetRangeStepLimit(double fraction, double finalRange) {
    fRangeFraction = fraction;
    fFinalRange = finalRange;
  }
  // The mean energy (MeV) that the last step gave to collisions along its
  // path: the step's deposit before any process added to it, the centre of
  // the deposit's fluctuations in a read-out layer. 0 for a step at rest.
  double GetStepCollisionLoss() const { return fCollisionLoss; }
  // For a stepping manager of another thread of the same run: the step limit
  // of `other`, and its record of reports made once (so that each is made
  // once per run).
  void TakeSettingsOf(const ZqSteppingManager& other);
  // While a DoIt runs: its process and the track it acts on (both null
  // otherwise), so that a report raised inside can say where it happened.
  const ZqVProcess* GetActiveProcess() const { return fActiveProcess; }
  const ZqTrack* GetActiveTrack() const { return fActiveProcess ? fActiveTrack : nullptr; }
  // The stepping manager tracking on the calling thread (null between
  // tracks), for a report raised on a worker thread.
  static const ZqSteppingManager* GetTracking();

  // Locates the track (if it has no touchable yet), calls StartTracking on
  // every process and tracks it. Returns the final status: fStopAndKill, or
  // fSuspend when a process suspended it (its secondaries were handed over;
  // call again to resume it).
  ZqTrackStatus ProcessTrack(ZqTrack& track, const std::vector<ZqVProcess*>& processes);

private:
  struct Transport {
    double length;               // path length (arc in a field)
    CLHEP::Hep3Vector end;       // end point
    CLHEP::Hep3Vector direction; // direction at the end
    bool boundary;               // the step ends on a geometry boundary
    bool lost = false;           // no transport: the field is not finite
  };

  void SetPointFromTrack(ZqStepPoint& point, const ZqTrack& track) const;
  // Fills the pre-step point from the track and clears the step's length and deposits.
  void BeginStep(const ZqTrack& track);
  void OneStep(ZqTrack& track, const std::vector<ZqVProcess*>& processes);
  void AtRest(ZqTrack& track, const std::vector<ZqVProcess*>& processes);
  Transport Propagate(const ZqTrack& track, double proposedLength);
  // The continuous loss of the coming step: stopping power (MeV/mm), range
  // (mm; 0 when the particle loses nothing), the step limit it sets and the
  // collision share of the stopping power.
  struct Loss {
    double dedx = 0.0;
    double range = 0.0;
    double stepLimit = DBL_MAX;
    double collisionShare = 1.0; // of dedx
  };
  Loss ContinuousLoss(const ZqTrack& track) const;
  // The energy the track loses over the step (all of it at the end of its range).
  double EnergyLost(const ZqTrack& track, double length, const Loss& loss) const;
  // Of a loss over a step from energyBefore: the part given to collisions.
  double CollisionLoss(const ZqParticleDefinition* particle, double energyBefore, double length,
                       double lost, const Loss& loss) const;
  void Apply(ZqTrack& track, ZqParticleChange* change, const ZqVProcess* process);
  // Hands secondaries of the track made by the process to the secondary
  // handler: those of a returned particle change, or a batch taken while the
  // process's DoIt still runs (a step with more than the particle change holds
  // at once). Leaves the vector empty.
  void HandOver(const ZqTrack& track, std::vector<std::unique_ptr<ZqTrack>>& secondaries,
                const ZqVProcess* process);
  // Gives the photon records of a DoIt (or of a batch of one) to the photon handler.
  void HandOverPhotons(const std::vector<ZqGeneratedPhoton>& photons, const ZqVProcess* process);
  void Locate(ZqTrack& track, const CLHEP::Hep3Vector& direction, bool crossedBoundary);

  ZqNavigator* fNavigator;
  ZqStep fStep;
  SecondaryHandler fSecondaryHandler;
  PhotonHandler fPhotonHandler;
  GenstepHandler fGenstepHandler;
  StepAction fStepAction;
  long fMaxSteps = kDefaultMaxSteps;
  double fRangeFraction = kDefaultRangeFraction;
  double fFinalRange = kDefaultFinalRange;
  double fPreviousStepSize = 0.0;
  double fCollisionLoss = 0.0;
  ZqReportOnce fLostTrackReport;
  std::vector<ZqForceCondition> fConditions; // per process, of the current step
  const ZqVProcess* fActiveProcess = nullptr;
  const ZqTrack* fActiveTrack = nullptr;
};
