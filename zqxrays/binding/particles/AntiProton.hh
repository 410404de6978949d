// The antiproton ("anti_proton"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqAntiProton : public ZqParticleDefinition {
public:
  static ZqAntiProton* Definition();
  static ZqAntiProton* AntiProton() { return Definition(); }
  static ZqAntiProton* AntiProtonDefinition() { return Definition(); }

private:
  ZqAntiProton();
};
