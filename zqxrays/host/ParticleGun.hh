// The primary particle of every event: type, kinetic energy (MeV), position
// (mm), unit direction, polarisation and start time (ns).
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

class ZqParticleDefinition;

struct ZqParticleGun {
  const ZqParticleDefinition* particle = nullptr;
  double kineticEnergy = 0.0;
  CLHEP::Hep3Vector position;
  CLHEP::Hep3Vector direction{0.0, 0.0, 1.0};
  CLHEP::Hep3Vector polarization;
  double time = 0.0;
};
