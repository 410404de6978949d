#include "zqxrays/binding/particles/PionPlus.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqPionPlus::ZqPionPlus() : ZqParticleDefinition("pi+", 139.57039, +1.0, 211, "meson") {}

ZqPionPlus* ZqPionPlus::Definition() {
  static ZqPionPlus* instance = new ZqPionPlus();
  return instance;
}
