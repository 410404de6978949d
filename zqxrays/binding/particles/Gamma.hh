// The photon ("gamma"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqGamma : public ZqParticleDefinition {
public:
  static ZqGamma* Definition();
  static ZqGamma* Gamma() { return Definition(); }
  static ZqGamma* GammaDefinition() { return Definition(); }

private:
  ZqGamma();
};
