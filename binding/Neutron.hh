// The neutron ("neutron"): a singleton particle type.
#pragma once

#include "binding/ParticleDefinition.hh"

class ZqNeutron : public ZqParticleDefinition {
public:
  static ZqNeutron* Definition();
  static ZqNeutron* Neutron() { return Definition(); }
  static ZqNeutron* NeutronDefinition() { return Definition(); }

private:
  ZqNeutron();
};
