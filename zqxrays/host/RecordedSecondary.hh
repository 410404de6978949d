// An optical photon or gamma as it was created: what the run records of it
// before it is killed, with the parent's step that created it.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/ThreeVector.h>

class ZqVPhysicalVolume;

struct ZqRecordedSecondary {
  int eventID = 0;
  ZqString particleName;
  double kineticEnergy = 0.0; // MeV
  CLHEP::Hep3Vector direction;
  CLHEP::Hep3Vector polarization;
  CLHEP::Hep3Vector position; // mm
  double time = 0.0;          // ns, global
  int parentID = 0;
  ZqString creatorProcess;                          // name of the creating process ("" if none)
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
