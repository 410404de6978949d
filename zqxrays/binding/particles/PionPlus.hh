// The positive pion ("pi+"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqPionPlus : public ZqParticleDefinition {
public:
  static ZqPionPlus* Definition();
  static ZqPionPlus* PionPlus() { return Definition(); }
  static ZqPionPlus* PionPlusDefinition() { return Definition(); }

private:
  ZqPionPlus();
};
