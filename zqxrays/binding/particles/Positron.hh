// The positron ("e+"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqPositron : public ZqParticleDefinition {
public:
  static ZqPositron* Definition();
  static ZqPositron* Positron() { return Definition(); }
  static ZqPositron* PositronDefinition() { return Definition(); }

private:
  ZqPositron();
};
