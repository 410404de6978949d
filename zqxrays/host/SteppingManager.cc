#include "zqxrays/host/SteppingManager.hh"

#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/geometry/FieldManager.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/MagneticField.hh"
#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/binding/geometry/PropagatorInField.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/geometry/VSolid.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
using ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kSpeedOfLight;
// Below this fraction of the range the loss is dE/dx times the step, which is
// more precise than the difference of two range lookups.
constexpr double kLinearLossLimit = 0.01;

// Processes with these conditions act even when another limit ended the step; the others act only
// as the winner.
bool DoItAfterEveryStep(ZqForceCondition condition) {
  return condition == Forced || condition == StronglyForced;
}

// One pointer per thread, so managers on different threads do not see each other's; it is null
// while the thread tracks nothing.
thread_local const ZqSteppingManager* tTracking = nullptr;

// Makes a stepping manager the thread's tracking one while a track is tracked.
class TrackingScope {
public:
  // The previous manager is remembered, so if tracking is nested, the outer one is current again
  // when the inner one ends.
  explicit TrackingScope(const ZqSteppingManager* stepping) : fPrevious(tTracking) {
    tTracking = stepping;
  }
  ~TrackingScope() { tTracking = fPrevious; }
  // A copy would restore the pointer a second time, at the wrong moment.
  TrackingScope(const TrackingScope&) = delete;
  TrackingScope& operator=(const TrackingScope&) = delete;

private:
  const ZqSteppingManager* fPrevious;
};
} // namespace

const ZqSteppingManager* ZqSteppingManager::GetTracking() {
  return tTracking;
}

ZqSteppingManager::ZqSteppingManager(ZqNavigator* navigator) : fNavigator(navigator) {
  // A batch of a DoIt's secondaries, handed over while it runs.
  fStep.SetSecondaryBatchHandler([this](std::vector<std::unique_ptr<ZqTrack>>& batch) {
    HandOver(*fActiveTrack, batch, fActiveProcess);
  });
  fStep.SetPhotonBatchHandler([this](const std::vector<ZqGeneratedPhoton>& batch) {
    HandOverPhotons(batch, fActiveProcess);
  });
}

void ZqSteppingManager::TakeSettingsOf(const ZqSteppingManager& other) {
  fMaxSteps = other.fMaxSteps;
  fRangeFraction = other.fRangeFraction;
  fFinalRange = other.fFinalRange;
  fLostTrackReport = other.fLostTrackReport;
}

// Copies the track's state, but not a step status, which the callers set themselves. The track
// must already be located, since material and couple come from its volume. Without a volume both
// become null, and ContinuousLoss reads a null couple as no loss.
void ZqSteppingManager::SetPointFromTrack(ZqStepPoint& point, const ZqTrack& track) const {
  point.SetPosition(track.GetPosition());
  point.SetGlobalTime(track.GetGlobalTime());
  point.SetVelocity(track.GetVelocity());
  point.SetMomentumDirection(track.GetMomentumDirection());
  point.SetKineticEnergy(track.GetKineticEnergy());
  point.SetTouchableHandle(track.GetTouchableHandle());
  const ZqVPhysicalVolume* volume = track.GetVolume();
  const ZqLogicalVolume* logical = volume ? volume->GetLogicalVolume() : nullptr;
  point.SetMaterial(logical ? logical->GetMaterial() : nullptr);
  point.SetMaterialCutsCouple(logical ? logical->GetMaterialCutsCouple() : nullptr);
}

// Uses the track's current position, so the track must be moved first. An empty touchable
// afterwards means that the point is outside the world, which both callers test.
void ZqSteppingManager::Locate(ZqTrack& track, const CLHEP::Hep3Vector& direction,
                               bool crossedBoundary) {
  fNavigator->LocateGlobalPointAndSetup(track.GetPosition(), &direction, crossedBoundary);
  track.SetTouchableHandle(fNavigator->CreateTouchableHistoryHandle());
}

// Returns fSuspend for a track to be resumed later and fStopAndKill for any other outcome. A
// resumed track goes on from its stored position and step number, so its earlier steps still count
// towards fMaxSteps.
ZqTrackStatus ZqSteppingManager::ProcessTrack(ZqTrack& track,
                                              const std::vector<ZqVProcess*>& processes) {
  const TrackingScope tracking(this);
  if (track.GetTrackStatus() == fSuspend) {
    track.SetTrackStatus(fAlive);
  }
  track.SetStep(&fStep);
  // The navigator's state is that of the last track: locate this one anew.
  Locate(track, track.GetMomentumDirection(), false);
  // The loop below is then skipped, but the processes still get their matching StartTracking and
  // EndTracking calls.
  if (!track.GetTouchableHandle()) {
    track.SetTrackStatus(fStopAndKill); // starts outside the world
  }
  // BeginStep copies this status into the first pre-step point; without the reset it would be the
  // end status of the track before.
  fStep.GetPostStepPoint()->SetStepStatus(fUndefined);
  fPreviousStepSize = 0.0;
  fConditions.assign(processes.size(), InActivated);
  for (ZqVProcess* process : processes) {
    process->StartTracking(&track);
  }

  while (track.GetTrackStatus() == fAlive) {
    // A particle without kinetic energy cannot make a step, so it goes straight to AtRest.
    if (track.GetKineticEnergy() <= 0.0) {
      track.SetTrackStatus(fStopButAlive);
      break;
    }
    if (track.GetCurrentStepNumber() >= fMaxSteps) {
      ZqException("ZqSteppingManager::ProcessTrack", "Stepping01", JustWarning,
                  "Track " + std::to_string(track.GetTrackID()) + " reached " +
                      std::to_string(fMaxSteps) + " steps; it is killed.");
      track.SetTrackStatus(fStopAndKill);
      break;
    }
    OneStep(track, processes);
  }
  if (track.GetTrackStatus() == fStopButAlive) {
    AtRest(track, processes);
  }
  for (ZqVProcess* process : processes) {
    process->EndTracking();
  }
  // The step belongs to the manager and is reused for the next track, so this track must not keep
  // its address.
  track.SetStep(nullptr);
  const ZqTrackStatus status = track.GetTrackStatus();
  return status == fSuspend ? fSuspend : fStopAndKill;
}

void ZqSteppingManager::BeginStep(const ZqTrack& track) {
  ZqStepPoint& pre = *fStep.GetPreStepPoint();
  // The last step's end status is where this one starts.
  const ZqStepStatus previousStatus = fStep.GetPostStepPoint()->GetStepStatus();
  SetPointFromTrack(pre, track);
  pre.SetStepStatus(previousStatus);
  fStep.SetStepLength(0.0);
  fStep.SetTotalEnergyDeposit(0.0);
  fStep.SetNonIonizingEnergyDeposit(0.0);
  fCollisionLoss = 0.0;
}

void ZqSteppingManager::OneStep(ZqTrack& track, const std::vector<ZqVProcess*>& processes) {
  BeginStep(track);
  ZqStepPoint& post = *fStep.GetPostStepPoint();
  post = *fStep.GetPreStepPoint();

  // Physics proposals. Forced processes act after every step without
  // competing; StronglyForced ones act after every step and compete.
  double physicsLength = DBL_MAX;
  std::size_t winner = processes.size();
  ZqStepStatus limiter = fUndefined;
  for (std::size_t i = 0; i < processes.size(); ++i) {
    ZqForceCondition condition = NotForced;
    const double length =
        processes[i]->PostStepGetPhysicalInteractionLength(track, fPreviousStepSize, &condition);
    fConditions[i] = condition;
    if (condition != Forced && condition != InActivated && length < physicsLength) {
      physicsLength = length;
      winner = i;
      limiter = fPostStepDoItProc;
    }
  }
  for (ZqVProcess* process : processes) {
    double safety = 0.0;
    ZqGPILSelection selection = CandidateForSelection;
    const double length = process->AlongStepGetPhysicalInteractionLength(
        track, fPreviousStepSize, physicsLength, safety, &selection);
    if (length >= 0.0 && length < physicsLength) {
      physicsLength = length;
      winner = processes.size();
      limiter = fAlongStepDoItProc;
    }
  }
  const Loss loss = ContinuousLoss(track);
  if (loss.stepLimit < physicsLength) {
    physicsLength = loss.stepLimit;
    winner = processes.size();
    limiter = fAlongStepDoItProc;
  }

  const Transport move = Propagate(track, physicsLength);
  if (move.lost) {
    if (fLostTrackReport.First()) {
      ZqException("ZqSteppingManager::OneStep", "Stepping02", JustWarning,
                  "Track " + std::to_string(track.GetTrackID()) +
                      ": the magnetic field at its position is not finite, so it cannot be "
                      "transported; it is killed, as is every track that meets such a field "
                      "(reported once).");
    }
    track.SetTrackStatus(fStopAndKill);
    return;
  }
  if (move.boundary || move.length < physicsLength) {
    winner = processes.size();
    limiter = move.boundary ? fGeomBoundary : fAlongStepDoItProc;
  }

  // Move the track to the post-step point.
  const double energyBefore = track.GetKineticEnergy();
  const double velocityBefore = track.GetVelocity();
  const double lost = loss.range > 0.0 ? EnergyLost(track, move.length, loss) : 0.0;
  const double energyAfter = energyBefore - lost;
  track.SetKineticEnergy(energyAfter);
  track.SetMomentumDirection(move.direction);
  const double meanVelocity = 0.5 * (velocityBefore + track.GetVelocity());
  track.SetPosition(move.end);
  track.SetGlobalTime(track.GetGlobalTime() +
                      (move.length > 0.0 ? move.length / meanVelocity : 0.0));
  track.SetStepLength(move.length);
  track.IncrementCurrentStepNumber();
  Locate(track, move.direction, move.boundary);

  fStep.SetStepLength(move.length);
  // The loss itself: above about 1e16 MeV it is below the rounding of the energy.
  fCollisionLoss = lost > 0.0
                       ? CollisionLoss(track.GetDefinition(), energyBefore, move.length, lost, loss)
                       : 0.0;
  fStep.SetTotalEnergyDeposit(fCollisionLoss);
  SetPointFromTrack(post, track);
  post.SetStepStatus(limiter);
  if (!track.GetTouchableHandle()) {
    // Left the world: killed before the DoIts, so they see its end.
    post.SetStepStatus(fWorldBoundary);
    track.SetTrackStatus(fStopAndKill);
  } else if (energyAfter <= 0.0) {
    track.SetTrackStatus(fStopButAlive);
  }

  for (ZqVProcess* process : processes) {
    process->SubtractNumberOfInteractionLengthLeft(move.length);
  }
  fActiveTrack = &track;
  for (ZqVProcess* process : processes) {
    fActiveProcess = process;
    Apply(track, process->AlongStepDoIt(track, fStep), process);
  }
  for (std::size_t i = 0; i < processes.size(); ++i) {
    if (DoItAfterEveryStep(fConditions[i]) || i == winner) {
      fActiveProcess = processes[i];
      Apply(track, processes[i]->PostStepDoIt(track, fStep), processes[i]);
    }
  }
  fActiveProcess = nullptr;
  fPreviousStepSize = move.length;
  if (fStepAction) {
    fStepAction(track, fStep);
  }
}

// Makes one step of zero length for a stopped track. Time alone advances, by the winner's
// proposal: candidates at 2.0 and 0.5 ns let the second act 0.5 ns later. Without a candidate the
// time stays, and Forced processes still act.
void ZqSteppingManager::AtRest(ZqTrack& track, const std::vector<ZqVProcess*>& processes) {
  BeginStep(track);
  ZqStepPoint& post = *fStep.GetPostStepPoint();

  // The shortest time among the candidates wins; Forced processes always act.
  double shortest = DBL_MAX;
  std::size_t winner = processes.size();
  for (std::size_t i = 0; i < processes.size(); ++i) {
    ZqForceCondition condition = InActivated;
    const double time = processes[i]->AtRestGetPhysicalInteractionLength(track, &condition);
    // A negative time withdraws a process, unless it is Forced.
    fConditions[i] = time >= 0.0 || condition == Forced ? condition : InActivated;
    if (time >= 0.0 && condition != Forced && time < shortest) {
      shortest = time;
      winner = i;
    }
  }
  if (shortest < DBL_MAX) {
    track.SetGlobalTime(track.GetGlobalTime() + shortest);
  }
  track.SetStepLength(0.0);
  track.IncrementCurrentStepNumber();
  SetPointFromTrack(post, track);
  post.SetStepStatus(fAtRestDoItProc);
  fActiveTrack = &track;
  for (std::size_t i = 0; i < processes.size(); ++i) {
    if (fConditions[i] == Forced || i == winner) {
      fActiveProcess = processes[i];
      Apply(track, processes[i]->AtRestDoIt(track, fStep), processes[i]);
    }
  }
  fActiveProcess = nullptr;
  // Set after the DoIts, so the track ends here whatever status they proposed.
  track.SetTrackStatus(fStopAndKill);
  if (fStepAction) {
    fStepAction(track, fStep);
  }
}

ZqSteppingManager::Loss ZqSteppingManager::ContinuousLoss(const ZqTrack& track) const {
  Loss loss;
  const ZqParticleDefinition* particle = track.GetDefinition();
  const ZqMaterialCutsCouple* couple = fStep.GetPreStepPoint()->GetMaterialCutsCouple();
  if (particle->GetPDGCharge() == 0.0 || couple == nullptr) {
    return loss;
  }
  ZqLossTableManager* tables = ZqLossTableManager::Instance();
  const double energy = track.GetKineticEnergy();
  loss.dedx = tables->GetDEDX(particle, energy, couple);
  const double range = loss.dedx > 0.0 ? tables->GetRange(particle, energy, couple) : 0.0;
  if (!(range > 0.0)) {
    return loss; // vacuum or no table: nothing lost
  }
  loss.range = range;
  loss.collisionShare = tables->GetCollisionDEDX(particle, energy, couple) / loss.dedx;
  loss.stepLimit = range > fFinalRange ? std::max(fRangeFraction * range, fFinalRange) : range;
  return loss;
}

double ZqSteppingManager::EnergyLost(const ZqTrack& track, double length, const Loss& loss) const {
  const double energy = track.GetKineticEnergy();
  // Returning the whole energy leaves exactly zero, which OneStep takes as stopped.
  if (length >= loss.range) {
    return energy;
  }
  // With a range of 100 mm, steps below 1 mm come here: 0.5 mm at 0.2 MeV/mm lose 0.1 MeV. The
  // clamp keeps the loss from exceeding the energy.
  if (length < kLinearLossLimit * loss.range) {
    return std::clamp(loss.dedx * length, 0.0, energy);
  }
  // A longer step looks up the energy that belongs to the remaining range: after 20 mm of 100 mm,
  // that of 80 mm. The clamp keeps a lookup above the present energy from giving a negative loss.
  const double after = ZqLossTableManager::Instance()->GetEnergy(
      track.GetDefinition(), loss.range - length, fStep.GetPreStepPoint()->GetMaterialCutsCouple());
  return energy - std::clamp(after, 0.0, energy);
}

double ZqSteppingManager::CollisionLoss(const ZqParticleDefinition* particle, double energyBefore,
                                        double length, double lost, const Loss& loss) const {
  if (loss.collisionShare == 1.0) {
    return lost; // no radiative losses
  }
  if (length < kLinearLossLimit * loss.range) {
    return lost * loss.collisionShare;
  }
  ZqLossTableManager* tables = ZqLossTableManager::Instance();
  const ZqMaterialCutsCouple* couple = fStep.GetPreStepPoint()->GetMaterialCutsCouple();
  const double after = energyBefore - lost;
  const double collision =
      tables->GetCollisionEnergy(particle, energyBefore, couple) -
      (after > 0.0 ? tables->GetCollisionEnergy(particle, after, couple) : 0.0);
  return std::clamp(collision, 0.0, lost);
}

// Works out where the track would go, without moving it: a straight line without a field,
// otherwise one piece of a helix. The result may be shorter than proposed, and OneStep deals with
// that.
ZqSteppingManager::Transport ZqSteppingManager::Propagate(const ZqTrack& track,
                                                          double proposedLength) {
  const CLHEP::Hep3Vector& start = track.GetPosition();
  const CLHEP::Hep3Vector& direction = track.GetMomentumDirection();
  const double charge = track.GetDefinition()->GetPDGCharge();
  CLHEP::Hep3Vector field;
  if (charge != 0.0) {
    const ZqFieldManager* manager = ZqTransportationManager::GetTransportationManager()
                                        ->GetPropagatorInField()
                                        ->FindAndSetFieldManager(track.GetVolume());
    if (manager != nullptr && manager->GetDetectorField() != nullptr) {
      const double point[4] = {start.x(), start.y(), start.z(), track.GetGlobalTime()};
      // Starting from zero, components that the field does not write count as no field; the first
      // three values are used.
      double value[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
      manager->GetDetectorField()->GetFieldValue(point, value);
      field.set(value[0], value[1], value[2]);
    }
  }
  // Tested before the zero-field case, because a NaN would fail that comparison and go on into the
  // helix.
  if (!(std::isfinite(field.x()) && std::isfinite(field.y()) && std::isfinite(field.z()))) {
    return {0.0, start, direction, false, true};
  }
  double safety = 0.0;
  if (field.mag2() == 0.0) {
    const double distance = fNavigator->ComputeStep(start, direction, proposedLength, safety);
    // A boundary exactly at the proposed length counts as reached, so the geometry limits the
    // step.
    if (distance <= proposedLength) {
      return {distance, start + distance * direction, direction, true};
    }
    return {proposedLength, start + proposedLength * direction, direction, false};
  }

  // Helix about the field at the pre-step point: du/ds = (q c / p) u x B, a
  // rotation of u about b = B/|B| at the signed rate w per mm.
  const double strength = field.mag();
  const CLHEP::Hep3Vector b = field / strength;
  // The minus sign comes from u x B = -|B| (b x u): a positive charge turns clockwise about b.
  const double w =
      -charge * kSpeedOfLight * strength / track.GetDynamicParticle()->GetTotalMomentum();
  // The part along the field is unchanged by the rotation; across turns towards side, which is
  // perpendicular to it and equally long.
  const double along = direction.dot(b);
  const CLHEP::Hep3Vector across = direction - along * b;
  const CLHEP::Hep3Vector side = b.cross(across);
  const double curvature = std::abs(w) * across.mag();
  double length = proposedLength;
  // The curvature is zero for motion along the field, and the length then stays as proposed.
  if (curvature > 0.0) {
    // Sagitta of the chord: R (1 - cos(phi / 2)) <= kMaxSagitta, phi the turn.
    // 1 - cos(phi / 2) = 2 sin^2(phi / 4): the arcsine keeps the turn exact
    // where x is far below the rounding of 1 - x (huge momenta).
    const double x = kMaxSagitta * curvature;
    // For x = 0.02 the turn is 4 asin(0.1) = 0.401 rad, which at a curvature of 0.001 per mm
    // allows 401 mm. From x = 2 on, the arcsine would leave its domain; the quarter-turn cap below
    // decides there.
    const double maxTurn = x < 2.0 ? 4.0 * std::asin(std::sqrt(0.5 * x)) : 2.0 * kPi;
    length = std::min(length, std::min(maxTurn, 0.5 * kPi) / curvature);
  }
  const auto directionAt = [&](double s) {
    return along * b + std::cos(w * s) * across + std::sin(w * s) * side;
  };
  // sin(phi) / w = L sinc(phi) and (1 - cos(phi)) / w = L h sinc^2(h) with
  // phi = w L, h = phi / 2: nothing is divided by w, which is 0 for a particle
  // too stiff to bend, and nothing cancels at small turns.
  const auto sinc = [](double a) { return a != 0.0 ? std::sin(a) / a : 1.0; };
  const double turn = w * length;
  const double half = 0.5 * turn;
  // For motion across the field, a length of 1000 mm and a turn of pi / 2, both terms give 637 mm,
  // the radius of that quarter circle.
  const CLHEP::Hep3Vector end =
      start + length * (along * b + sinc(turn) * across + half * sinc(half) * sinc(half) * side);
  const CLHEP::Hep3Vector chord = end - start;
  const double chordLength = chord.mag();
  // The navigator follows the chord instead of the arc, which is why the sagitta is limited above.
  // A chord of zero length has no direction to test.
  if (chordLength > 0.0) {
    const CLHEP::Hep3Vector chordDirection = chord / chordLength;
    const double distance = fNavigator->ComputeStep(start, chordDirection, chordLength, safety);
    if (distance <= chordLength) {
      // The boundary is taken on the chord; the path is the same share of the arc.
      const double arc = length * distance / chordLength;
      return {arc, start + distance * chordDirection, directionAt(arc).unit(), true};
    }
  }
  return {length, end, directionAt(length).unit(), false};
}

void ZqSteppingManager::Apply(ZqTrack& track, ZqParticleChange* change, const ZqVProcess* process) {
  if (change == nullptr) {
    return;
  }
  // A change initialised for another track carries no proposal for this one.
  if (change->GetCurrentTrack() == &track) {
    ZqDynamicParticle* particle = track.GetDynamicParticle();
    particle->SetKineticEnergy(change->GetEnergy());
    particle->SetMomentumDirection(change->GetMomentumDirection());
    particle->SetPolarization(change->GetPolarization());
    fStep.AddTotalEnergyDeposit(change->GetLocalEnergyDeposit());
    fStep.SetNonIonizingEnergyDeposit(fStep.GetNonIonizingEnergyDeposit() +
                                      change->GetNonIonizingEnergyDeposit());
    if (track.GetTrackStatus() != fStopAndKill) {
      track.SetTrackStatus(change->GetTrackStatus());
      if (track.GetTrackStatus() == fAlive && change->GetEnergy() <= 0.0) {
        track.SetTrackStatus(fStopButAlive);
      }
    }
    ZqStepPoint& post = *fStep.GetPostStepPoint();
    post.SetKineticEnergy(track.GetKineticEnergy());
    post.SetMomentumDirection(track.GetMomentumDirection());
    post.SetVelocity(track.GetVelocity());
  }
  std::vector<std::unique_ptr<ZqTrack>> secondaries = change->TakeSecondaries();
  HandOver(track, secondaries, process);
  if (!change->GetPhotons().empty()) {
    HandOverPhotons(change->GetPhotons(), process);
    change->ClearPhotons();
  }
  if (!change->GetGensteps().empty()) {
    for (const ZqOpticalGenstep& genstep : change->TakeGensteps()) {
      if (fGenstepHandler && process != nullptr) {
        fGenstepHandler(genstep, *process, fStep);
      }
    }
  }
}

void ZqSteppingManager::HandOver(const ZqTrack& track,
                                 std::vector<std::unique_ptr<ZqTrack>>& secondaries,
                                 const ZqVProcess* process) {
  for (std::unique_ptr<ZqTrack>& secondary : secondaries) {
    secondary->SetParentID(track.GetTrackID());
    secondary->SetCreatorProcess(process);
    if (!secondary->GetTouchableHandle()) {
      secondary->SetTouchableHandle(track.GetTouchableHandle());
    }
    if (fSecondaryHandler) {
      fSecondaryHandler(std::move(secondary), fStep);
    }
  }
  secondaries.clear();
}

void ZqSteppingManager::HandOverPhotons(const std::vector<ZqGeneratedPhoton>& photons,
                                        const ZqVProcess* process) {
  if (fPhotonHandler && process != nullptr) {
    fPhotonHandler(photons, *process, fStep);
  }
}
