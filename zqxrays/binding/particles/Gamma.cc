#include "zqxrays/binding/particles/Gamma.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqGamma::ZqGamma() : ZqParticleDefinition("gamma", 0.0, 0.0, 22, "gamma") {}

ZqGamma* ZqGamma::Definition() {
  static ZqGamma* instance = new ZqGamma();
  return instance;
}
