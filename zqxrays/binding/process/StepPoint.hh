// One end of a step: where and when the particle was, how fast and which way it
// moved, and the volume, material and couple it was in.
#pragma once

#include "zqxrays/binding/geometry/TouchableHandle.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/ThreeVector.h>

// Forward declarations are enough here, since the class only stores and returns pointers to these
// types.
class ZqMaterial;
class ZqMaterialCutsCouple;
class ZqVPhysicalVolume;

// Holds independent values: no setter updates another field, so whoever changes the kinetic energy
// must also set the velocity if the two are to agree.
class ZqStepPoint {
public:
  const CLHEP::Hep3Vector& GetPosition() const { return fPosition; }
  void SetPosition(const CLHEP::Hep3Vector& position) { fPosition = position; }
  double GetGlobalTime() const { return fGlobalTime; }
  void SetGlobalTime(double time) { fGlobalTime = time; }
  // Speed in mm/ns.
  double GetVelocity() const { return fVelocity; }
  void SetVelocity(double velocity) { fVelocity = velocity; }
  // Follows the stored velocity, not the kinetic energy; a velocity of half the speed of light
  // gives 0.5.
  double GetBeta() const { return fVelocity / ZqPhysicalConstants::kSpeedOfLight; }
  double GetKineticEnergy() const { return fKineticEnergy; }
  void SetKineticEnergy(double energy) { fKineticEnergy = energy; }
  const CLHEP::Hep3Vector& GetMomentumDirection() const { return fDirection; }
  void SetMomentumDirection(const CLHEP::Hep3Vector& direction) { fDirection = direction; }

  const ZqMaterial* GetMaterial() const { return fMaterial; }
  void SetMaterial(const ZqMaterial* material) { fMaterial = material; }
  const ZqMaterialCutsCouple* GetMaterialCutsCouple() const { return fCouple; }
  void SetMaterialCutsCouple(const ZqMaterialCutsCouple* couple) { fCouple = couple; }
  const ZqVTouchable* GetTouchable() const { return fTouchable(); }
  const ZqTouchableHandle& GetTouchableHandle() const { return fTouchable; }
  // Leaves the material and couple as they were; they have to be set separately when the point
  // moves to another volume.
  void SetTouchableHandle(const ZqTouchableHandle& touchable) { fTouchable = touchable; }
  const ZqVPhysicalVolume* GetPhysicalVolume() const;

  // fGeomBoundary (1) when the point lies on a volume boundary.
  ZqStepStatus GetStepStatus() const { return fStatus; }
  void SetStepStatus(ZqStepStatus status) { fStatus = status; }

private:
  CLHEP::Hep3Vector fPosition;
  double fGlobalTime = 0.0;
  double fVelocity = 0.0;
  double fKineticEnergy = 0.0;
  // Starts as the zero vector, which is not a valid unit direction until one is set.
  CLHEP::Hep3Vector fDirection;
  // Not owned: the material and the couple must live at least as long as the point uses them.
  const ZqMaterial* fMaterial = nullptr;
  const ZqMaterialCutsCouple* fCouple = nullptr;
  // The physical volume is not stored but looked up from this handle.
  ZqTouchableHandle fTouchable;
  ZqStepStatus fStatus = fUndefined;
};
