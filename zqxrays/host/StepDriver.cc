/*
 * Builds one track and one straight step by hand so that a process can be queried and run on them.
 * The setters for loss, time and speeds store their values and call Update, which recomputes both
 * step points and the track from them. The track normally stands at the step's end; StepLimit
 * moves it to the start for its query and then puts it back. Update leaves touchables and
 * materials alone, so SetTouchableHandle belongs before SetPostStepVolume: called later, it would
 * overwrite the touchable of the step's end but not its material.
 */
#include "zqxrays/host/StepDriver.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/support/Exception.hh"

namespace {

// Speed (mm/ns) of the particle at a kinetic energy, as the host computes it.
double Speed(const ZqParticleDefinition* particle, double kineticEnergy) {
  const ZqTrack probe(new ZqDynamicParticle(particle, CLHEP::Hep3Vector(0, 0, 1), kineticEnergy),
                      0.0, CLHEP::Hep3Vector());
  return probe.GetVelocity();
}

} // namespace

ZqStepDriver::ZqStepDriver(const ZqParticleDefinition* particle, double kineticEnergy,
                           const ZqMaterial* material, const CLHEP::Hep3Vector& start,
                           const CLHEP::Hep3Vector& direction, double length)
    : fKineticEnergy(kineticEnergy), fLength(length), fStart(start), fDirection(direction.unit()),
      fTrack(new ZqDynamicParticle(particle, direction, kineticEnergy), 0.0, start) {
  // With no volume to ask, the couple is looked up by material alone. Both points get it;
  // SetPostStepVolume may later replace the one at the end.
  const ZqMaterialCutsCouple* couple =
      ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(material);
  for (ZqStepPoint* point : {fStep.GetPreStepPoint(), fStep.GetPostStepPoint()}) {
    point->SetMaterial(material);
    point->SetMaterialCutsCouple(couple);
    point->SetMomentumDirection(fDirection);
  }
  fTrack.SetTrackID(1);
  // The track refers to the driver's own step, the same object that PostStepDoIt passes to the
  // process.
  fTrack.SetStep(&fStep);
  Update();
}

void ZqStepDriver::SetEnergyLoss(double loss) {
  fLoss = loss;
  Update();
}

void ZqStepDriver::SetGlobalTime(double time) {
  fTime = time;
  Update();
}

void ZqStepDriver::SetSpeeds(double preStep, double postStep) {
  // A flag marks the speeds as set because 0 is a valid speed and could not serve as the mark.
  fSpeedsSet = true;
  fPreSpeed = preStep;
  fPostSpeed = postStep;
  Update();
}

void ZqStepDriver::SetTouchableHandle(const ZqTouchableHandle& touchable) {
  fStep.GetPreStepPoint()->SetTouchableHandle(touchable);
  fStep.GetPostStepPoint()->SetTouchableHandle(touchable);
  fTrack.SetTouchableHandle(touchable);
}

void ZqStepDriver::SetPostStepVolume(const ZqTouchableHandle& next, ZqStepStatus status) {
  // An empty history has no level 0 to ask for a volume.
  const ZqVPhysicalVolume* volume =
      next && next->GetHistoryDepth() >= 0 ? next->GetVolume(0) : nullptr;
  // Tested before the first write, so a refused touchable cannot leave the post-step point half
  // changed.
  if (volume == nullptr) {
    ZqException("ZqStepDriver::SetPostStepVolume", "StepDriver01", FatalErrorInArgument,
                "The touchable of the step's end has no volume; the step is left as it was.");
    return;
  }
  ZqStepPoint* post = fStep.GetPostStepPoint();
  post->SetTouchableHandle(next);
  post->SetMaterial(volume->GetLogicalVolume()->GetMaterial());
  post->SetMaterialCutsCouple(volume->GetLogicalVolume()->GetMaterialCutsCouple());
  post->SetStepStatus(status);
  fTrack.SetTouchableHandle(next);
}

void ZqStepDriver::Update() {
  const ZqParticleDefinition* particle = fTrack.GetDefinition();
  const double after = fKineticEnergy - fLoss;
  ZqStepPoint* pre = fStep.GetPreStepPoint();
  ZqStepPoint* post = fStep.GetPostStepPoint();
  const CLHEP::Hep3Vector end = fStart + fLength * fDirection;
  pre->SetPosition(fStart);
  post->SetPosition(end);
  pre->SetKineticEnergy(fKineticEnergy);
  post->SetKineticEnergy(after);
  pre->SetVelocity(fSpeedsSet ? fPreSpeed : Speed(particle, fKineticEnergy));
  post->SetVelocity(fSpeedsSet ? fPostSpeed : Speed(particle, after));
  const double meanSpeed = 0.5 * (pre->GetVelocity() + post->GetVelocity());
  pre->SetGlobalTime(fTime);
  // The mean speed is that of the two ends: 10 mm at 200 and 100 mm/ns take 10 / 150 = 0.067 ns.
  // Two speeds of 0 would divide by zero, so the end then keeps the start time.
  post->SetGlobalTime(meanSpeed > 0.0 ? fTime + fLength / meanSpeed : fTime);
  fStep.SetStepLength(fLength);
  fStep.SetTotalEnergyDeposit(fLoss);
  // During the DoIts the track stands at the step's end.
  fTrack.SetKineticEnergy(after);
  fTrack.SetPosition(end);
  fTrack.SetGlobalTime(post->GetGlobalTime());
  fTrack.SetStepLength(fLength);
}

double ZqStepDriver::StepLimit(ZqVProcess& process, ZqForceCondition* condition) {
  ZqForceCondition unused;
  ZqStepPoint* pre = fStep.GetPreStepPoint();
  // The query sees the track at the start of the step.
  fTrack.SetKineticEnergy(fKineticEnergy);
  fTrack.SetPosition(fStart);
  fTrack.SetGlobalTime(pre->GetGlobalTime());
  // Each query starts a new interaction-length count; the previous step size of 0.0 passed below
  // fits that.
  process.ResetNumberOfInteractionLengthLeft();
  const double limit =
      process.PostStepGetPhysicalInteractionLength(fTrack, 0.0, condition ? condition : &unused);
  // Puts the track back at the step's end, where PostStepDoIt needs it.
  Update();
  return limit;
}

ZqParticleChange* ZqStepDriver::PostStepDoIt(ZqVProcess& process) {
  return process.PostStepDoIt(fTrack, fStep);
}

std::vector<std::unique_ptr<ZqTrack>> ZqStepDriver::Run(ZqVProcess& process) {
  // Ownership of the secondaries passes from the process's change to the caller.
  return PostStepDoIt(process)->TakeSecondaries();
}
