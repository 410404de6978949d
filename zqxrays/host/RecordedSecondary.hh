// An optical photon or gamma as it was created: what the run records of it
// before it is killed, with the parent's step that created it. It holds no
// string: the creating process comes as its index among the run's processes,
// which observers built from the run's process names in that order use
// directly, and as a pointer, valid while the run's processes live.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/ThreeVector.h>

class ZqParticleDefinition;
class ZqVPhysicalVolume;
class ZqVProcess;

struct ZqRecordedSecondary {
  // The name of the creating process ("" if none).
  const ZqString& CreatorName() const;

  int eventID = 0;
  const ZqParticleDefinition* particle = nullptr; // optical photon or gamma
  double kineticEnergy = 0.0;                     // MeV
  CLHEP::Hep3Vector direction;                    // unit
  CLHEP::Hep3Vector polarization;
  CLHEP::Hep3Vector position; // mm
  double time = 0.0;          // ns, global
  int parentID = 0;
  // The creating process (null if none) and its place among the processes of
  // the run manager, in the order they were added (the configuration's order
  // in a configured run; -1: none, or a process the run manager does not have).
  const ZqVProcess* creatorProcess = nullptr;
  int creatorIndex = -1;
  const ZqVPhysicalVolume* creatorVolume = nullptr; // where the creating step was made
  CLHEP::Hep3Vector parentStepDirection; // unit chord of the creating step (zero if 0 long)
  double parentPreStepBeta = 0.0;        // v/c at the creating step's pre-step point
  double parentPostStepBeta = 0.0;       // v/c at its post-step point
  double parentStepLength = 0.0;         // mm
  // The parent at the creating step's pre-step point: kinetic energy and mass
  // (MeV), from which its Lorentz factor follows without 1 - beta.
  double parentPreStepKineticEnergy = 0.0;
  double parentMass = 0.0;
};
