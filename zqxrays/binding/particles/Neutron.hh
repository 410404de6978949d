// The neutron ("neutron"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqNeutron : public ZqParticleDefinition {
public:
  static ZqNeutron* Definition();
  static ZqNeutron* Neutron() { return Definition(); }
  static ZqNeutron* NeutronDefinition() { return Definition(); }

private:
  ZqNeutron();
};
