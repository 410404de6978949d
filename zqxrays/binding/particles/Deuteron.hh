// The deuteron ("deuteron"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqDeuteron : public ZqParticleDefinition {
public:
  static ZqDeuteron* Definition();
  static ZqDeuteron* Deuteron() { return Definition(); }
  static ZqDeuteron* DeuteronDefinition() { return Definition(); }

private:
  ZqDeuteron();
};
