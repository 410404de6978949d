// The alpha particle, the helium-4 nucleus ("alpha"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqAlpha : public ZqParticleDefinition {
public:
  static ZqAlpha* Definition();
  static ZqAlpha* Alpha() { return Definition(); }
  static ZqAlpha* AlphaDefinition() { return Definition(); }

private:
  ZqAlpha();
};
