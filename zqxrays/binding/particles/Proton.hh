// The proton ("proton"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqProton : public ZqParticleDefinition {
public:
  static ZqProton* Definition();
  static ZqProton* Proton() { return Definition(); }
  static ZqProton* ProtonDefinition() { return Definition(); }

private:
  ZqProton();
};
