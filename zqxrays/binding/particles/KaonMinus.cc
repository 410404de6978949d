#include "zqxrays/binding/particles/KaonMinus.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqKaonMinus::ZqKaonMinus() : ZqParticleDefinition("kaon-", 493.677, -1.0, -321, "meson") {}

ZqKaonMinus* ZqKaonMinus::Definition() {
  static ZqKaonMinus* instance = new ZqKaonMinus();
  return instance;
}
