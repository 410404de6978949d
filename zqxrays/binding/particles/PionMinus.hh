// The negative pion ("pi-"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqPionMinus : public ZqParticleDefinition {
public:
  static ZqPionMinus* Definition();
  static ZqPionMinus* PionMinus() { return Definition(); }
  static ZqPionMinus* PionMinusDefinition() { return Definition(); }

private:
  ZqPionMinus();
};
