#include "zqxrays/binding/particles/He3.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqHe3::ZqHe3() : ZqParticleDefinition("He3", 2808.39160743, +2.0, 1000020030, "nucleus") {}

ZqHe3* ZqHe3::Definition() {
  static ZqHe3* instance = new ZqHe3();
  return instance;
}
