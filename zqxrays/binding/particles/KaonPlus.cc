#include "zqxrays/binding/particles/KaonPlus.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqKaonPlus::ZqKaonPlus() : ZqParticleDefinition("kaon+", 493.677, +1.0, 321, "meson") {}

ZqKaonPlus* ZqKaonPlus::Definition() {
  static ZqKaonPlus* instance = new ZqKaonPlus();
  return instance;
}
