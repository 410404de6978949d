// The electron ("e-"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqElectron : public ZqParticleDefinition {
public:
  static ZqElectron* Definition();
  static ZqElectron* Electron() { return Definition(); }
  static ZqElectron* ElectronDefinition() { return Definition(); }

private:
  ZqElectron();
};
