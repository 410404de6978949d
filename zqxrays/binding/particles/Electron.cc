#include "zqxrays/binding/particles/Electron.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqElectron::ZqElectron() : ZqParticleDefinition("e-", 0.51099895, -1.0, 11, "lepton") {}

ZqElectron* ZqElectron::Definition() {
  static ZqElectron* instance = new ZqElectron();
  return instance;
}
