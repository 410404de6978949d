/*
 * Forwards energy and direction to the owned dynamic particle, so the track keeps no second copy
 * that could drift. Medium lookups prefer the current step and otherwise go from the touchable to
 * its logical volume.
 */
#include "zqxrays/binding/process/Track.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/geometry/VTouchable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"

const ZqParticleDefinition* ZqTrack::GetDefinition() const {
  return fParticle->GetDefinition();
}

double ZqTrack::GetKineticEnergy() const {
  return fParticle->GetKineticEnergy();
}

void ZqTrack::SetKineticEnergy(double energy) {
  fParticle->SetKineticEnergy(energy);
}

const CLHEP::Hep3Vector& ZqTrack::GetMomentumDirection() const {
  return fParticle->GetMomentumDirection();
}

void ZqTrack::SetMomentumDirection(const CLHEP::Hep3Vector& direction) {
  fParticle->SetMomentumDirection(direction);
}

// Computed afresh on each call, so it follows a changed energy at once. A massless particle with
// positive energy has beta 1 and gets exactly kSpeedOfLight.
double ZqTrack::GetVelocity() const {
  return fParticle->GetBeta() * ZqPhysicalConstants::kSpeedOfLight;
}

const ZqVPhysicalVolume* ZqTrack::GetVolume() const {
  return fTouchable ? fTouchable->GetVolume() : nullptr;
}

const ZqMaterial* ZqTrack::GetMaterial() const {
  // A set step decides alone: a null material at its pre-step point is returned as null, without
  // trying the volume.
  if (fStep != nullptr) {
    return fStep->GetPreStepPoint()->GetMaterial();
  }
  const ZqVPhysicalVolume* volume = GetVolume();
  return volume ? volume->GetLogicalVolume()->GetMaterial() : nullptr;
}

const ZqMaterialCutsCouple* ZqTrack::GetMaterialCutsCouple() const {
  if (fStep != nullptr) {
    return fStep->GetPreStepPoint()->GetMaterialCutsCouple();
  }
  const ZqVPhysicalVolume* volume = GetVolume();
  return volume ? volume->GetLogicalVolume()->GetMaterialCutsCouple() : nullptr;
}
