// A track: a dynamic particle with its place in space, time and the geometry,
// and its history (IDs, creator). The track owns its dynamic particle.
//
// While the host runs the post-step DoIts of a step, the track's position,
// time and touchable are those of the post-step point (so GetVolume() is the
// volume the particle is entering), while GetMaterial() and
// GetMaterialCutsCouple() are those of the medium the step was made in (the
// pre-step point's).
#pragma once

#include "zqxrays/binding/geometry/TouchableHandle.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/support/Types.hh"

#include "zqxrays/binding/support/ObjectPool.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <memory>

class ZqParticleDefinition;
class ZqMaterial;
class ZqMaterialCutsCouple;
class ZqStep;
class ZqVPhysicalVolume;
class ZqVProcess;
class ZqVTouchable;

class ZqTrack {
public:
  // Pooled: secondaries are created and destroyed by the thousand per event
  // (inline, so that a process's photon loop makes its tracks without a call).
  static void* operator new(std::size_t size) {
    return size == sizeof(ZqTrack) ? ZqObjectPool<sizeof(ZqTrack), alignof(ZqTrack)>::Allocate()
                                   : ::operator new(size);
  }
  static void operator delete(void* p, std::size_t size) {
    if (size == sizeof(ZqTrack)) {
      ZqObjectPool<sizeof(ZqTrack), alignof(ZqTrack)>::Release(p);
    } else {
      ::operator delete(p);
    }
  }

  // Takes ownership of the particle.
  ZqTrack(ZqDynamicParticle* particle, double globalTime, const CLHEP::Hep3Vector& position)
      : fParticle(particle), fPosition(position), fGlobalTime(globalTime) {}
  ~ZqTrack() = default;
  ZqTrack(const ZqTrack&) = delete;
  ZqTrack& operator=(const ZqTrack&) = delete;

  const ZqDynamicParticle* GetDynamicParticle() const { return fParticle.get(); }
  ZqDynamicParticle* GetDynamicParticle() { return fParticle.get(); }
  const ZqParticleDefinition* GetDefinition() const;
  const ZqParticleDefinition* GetParticleDefinition() const { return GetDefinition(); }
  double GetKineticEnergy() const;
  void SetKineticEnergy(double energy);
  const CLHEP::Hep3Vector& GetMomentumDirection() const;
  void SetMomentumDirection(const CLHEP::Hep3Vector& direction);
  // Speed in mm/ns from the particle's kinetic energy and mass.
  double GetVelocity() const;

  int GetTrackID() const { return fTrackID; }
  void SetTrackID(int id) { fTrackID = id; }
  int GetParentID() const { return fParentID; }
  void SetParentID(int id) { fParentID = id; }
  ZqTrackStatus GetTrackStatus() const { return fStatus; }
  void SetTrackStatus(ZqTrackStatus status) { fStatus = status; }
  const ZqVProcess* GetCreatorProcess() const { return fCreatorProcess; }
  void SetCreatorProcess(const ZqVProcess* process) { fCreatorProcess = process; }

  const CLHEP::Hep3Vector& GetPosition() const { return fPosition; }
  void SetPosition(const CLHEP::Hep3Vector& position) { fPosition = position; }
  double GetGlobalTime() const { return fGlobalTime; }
  void SetGlobalTime(double time) { fGlobalTime = time; }
  double GetStepLength() const { return fStepLength; }
  void SetStepLength(double length) { fStepLength = length; }
  int GetCurrentStepNumber() const { return fStepNumber; }
  void IncrementCurrentStepNumber() { ++fStepNumber; }

  // Geometry: the touchable of the volume the track is in (may be empty).
  const ZqVTouchable* GetTouchable() const { return fTouchable(); }
  const ZqTouchableHandle& GetTouchableHandle() const { return fTouchable; }
  void SetTouchableHandle(const ZqTouchableHandle& touchable) { fTouchable = touchable; }
  const ZqVPhysicalVolume* GetVolume() const;

  // The medium of the current step; falls back to the touchable's volume when
  // no step is set.
  const ZqMaterial* GetMaterial() const;
  const ZqMaterialCutsCouple* GetMaterialCutsCouple() const;
  const ZqStep* GetStep() const { return fStep; }
  void SetStep(const ZqStep* step) { fStep = step; }

private:
  std::unique_ptr<ZqDynamicParticle> fParticle;
  CLHEP::Hep3Vector fPosition;
  double fGlobalTime;
  double fStepLength = 0.0;
  int fTrackID = 0;
  int fParentID = 0;
  int fStepNumber = 0;
  ZqTrackStatus fStatus = fAlive;
  const ZqVProcess* fCreatorProcess = nullptr;
  ZqTouchableHandle fTouchable;
  const ZqStep* fStep = nullptr;
};
