#include "zqxrays/binding/particles/PionMinus.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqPionMinus::ZqPionMinus() : ZqParticleDefinition("pi-", 139.57039, -1.0, -211, "meson") {}

ZqPionMinus* ZqPionMinus::Definition() {
  static ZqPionMinus* instance = new ZqPionMinus();
  return instance;
}
