// Drives one process by hand, without geometry or a stepping loop: a track of
// a particle with a kinetic energy in one material, and one straight step of a
// given length from a start point along a direction. The step's ends carry the
// material, its couple, the speeds (from the kinetic energies before and after
// the step), positions and global times; there is no touchable (no volume)
// unless one is set.
//
//   ZqStepDriver step(ZqMuonMinus::Definition(), 1000.0, water, {0, 0, 0}, {0, 0, 1}, 10.0);
//   ZqCerenkov cerenkov;
//   auto photons = step.Run(cerenkov);   // the Cerenkov photons of 1 cm
//
// Processes that tabulate per particle type (the XTR core) need their
// BuildPhysicsTable for the particle first; processes that look at the volume
// need a touchable (SetTouchableHandle), and those that act where the particle
// crosses into another volume a step ending there (SetPostStepVolume).
#pragma once

#include "zqxrays/binding/geometry/TouchableHandle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <memory>
#include <vector>

class ZqMaterial;
class ZqParticleChange;
class ZqParticleDefinition;
class ZqVProcess;

class ZqStepDriver {
public:
  // kineticEnergy in MeV, start in mm, direction any non-zero vector (it is
  // normalised), length in mm. The step starts at global time 0 and loses no
  // energy unless set.
  ZqStepDriver(const ZqParticleDefinition* particle, double kineticEnergy,
               const ZqMaterial* material, const CLHEP::Hep3Vector& start,
               const CLHEP::Hep3Vector& direction, double length);

  // Energy lost along the step (MeV): the post-step kinetic energy is the
  // start energy less the loss, and the loss is the step's total deposit.
  void SetEnergyLoss(double loss);
  // Global time at the step's start (ns); the end time follows from the mean speed.
  void SetGlobalTime(double time);
  // Speeds (mm/ns) at the step's start and end in place of those of the kinetic
  // energies, for instance 0 and 0 for a particle at rest; they stay when the
  // energy loss changes. The end time follows from their mean.
  void SetSpeeds(double preStep, double postStep);
  // The volume the step lies in: both ends and the track.
  void SetTouchableHandle(const ZqTouchableHandle& touchable);
  // Places the step's end in the volume of `next` (the touchable of a placed
  // volume), by default on the boundary where the particle enters it: the
  // post-step point takes that touchable, the volume's material and couple,
  // and the status; the track, which stands at the step's end, is in that
  // volume too. The pre-step point keeps the driver's material and touchable.
  // A touchable without a volume is reported (StepDriver01) and changes nothing.
  void SetPostStepVolume(const ZqTouchableHandle& next, ZqStepStatus status = fGeomBoundary);

  ZqTrack& GetTrack() { return fTrack; }
  ZqStep& GetStep() { return fStep; }

  // The process's proposed post-step length (mm; DBL_MAX never) for the
  // track at the step's start, with its force condition when asked.
  double StepLimit(ZqVProcess& process, ZqForceCondition* condition = nullptr);
  // Runs the process's PostStepDoIt on the step; what it proposes for the
  // track, with the secondaries it created.
  ZqParticleChange* PostStepDoIt(ZqVProcess& process);
  // Runs the process's PostStepDoIt on the step; the secondaries it created.
  std::vector<std::unique_ptr<ZqTrack>> Run(ZqVProcess& process);

private:
  void Update();

  double fKineticEnergy;
  double fLoss = 0.0;
  double fTime = 0.0;
  bool fSpeedsSet = false;
  double fPreSpeed = 0.0;
  double fPostSpeed = 0.0;
  double fLength;
  CLHEP::Hep3Vector fStart;
  CLHEP::Hep3Vector fDirection;
  ZqStep fStep;
  ZqTrack fTrack;
};
