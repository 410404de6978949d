// The gun of a configuration: the particle it shoots (a standard particle or
// an ion), its kinetic energy, where it starts and where it goes.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

#include <string>

class ZqParticleDefinition;

struct ZqGunConfig {
  std::string particle; // a standard particle name, or empty for an ion
  int ionZ = 0;
  int ionA = 0;
  double kineticEnergy = 0.0;  // MeV
  CLHEP::Hep3Vector position;  // mm
  CLHEP::Hep3Vector direction; // unit vector
};

// The particle type of the gun (a standard particle or an ion), or null.
const ZqParticleDefinition* ZqGunParticle(const ZqGunConfig& gun);
