// The negative kaon ("kaon-"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqKaonMinus : public ZqParticleDefinition {
public:
  static ZqKaonMinus* Definition();
  static ZqKaonMinus* KaonMinus() { return Definition(); }
  static ZqKaonMinus* KaonMinusDefinition() { return Definition(); }

private:
  ZqKaonMinus();
};
