// The helion, the helium-3 nucleus ("He3"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqHe3 : public ZqParticleDefinition {
public:
  static ZqHe3* Definition();
  static ZqHe3* He3() { return Definition(); }
  static ZqHe3* He3Definition() { return Definition(); }

private:
  ZqHe3();
};
