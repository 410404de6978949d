// An optical photon as a generator makes it: what its track is built from, or
// what a host that records every photon at its creation and tracks none takes
// instead of the track (ZqParticleChange::AddPhoton).
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

struct ZqGeneratedPhoton {
  double energy = 0.0;            // MeV
  CLHEP::Hep3Vector direction;    // unit
  CLHEP::Hep3Vector polarization; // unit, perpendicular to the direction
  CLHEP::Hep3Vector position;     // mm
  double time = 0.0;              // ns, global
};
