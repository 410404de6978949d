#include "zqxrays/binding/particles/Positron.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqPositron::ZqPositron() : ZqParticleDefinition("e+", 0.51099895, +1.0, -11, "lepton") {}

ZqPositron* ZqPositron::Definition() {
  static ZqPositron* instance = new ZqPositron();
  return instance;
}
