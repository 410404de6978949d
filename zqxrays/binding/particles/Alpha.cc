#include "zqxrays/binding/particles/Alpha.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqAlpha::ZqAlpha() : ZqParticleDefinition("alpha", 3727.3794118, +2.0, 1000020040, "nucleus") {}

ZqAlpha* ZqAlpha::Definition() {
  static ZqAlpha* instance = new ZqAlpha();
  return instance;
}
