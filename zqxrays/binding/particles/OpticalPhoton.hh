// The optical photon; tracked by optical processes only ("opticalphoton"): a singleton particle
// type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqOpticalPhoton : public ZqParticleDefinition {
public:
  static ZqOpticalPhoton* Definition();
  static ZqOpticalPhoton* OpticalPhoton() { return Definition(); }
  static ZqOpticalPhoton* OpticalPhotonDefinition() { return Definition(); }

private:
  ZqOpticalPhoton();
};
