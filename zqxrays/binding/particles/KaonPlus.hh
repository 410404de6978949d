// The positive kaon ("kaon+"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqKaonPlus : public ZqParticleDefinition {
public:
  static ZqKaonPlus* Definition();
  static ZqKaonPlus* KaonPlus() { return Definition(); }
  static ZqKaonPlus* KaonPlusDefinition() { return Definition(); }

private:
  ZqKaonPlus();
};
