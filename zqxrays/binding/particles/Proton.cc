#include "zqxrays/binding/particles/Proton.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqProton::ZqProton() : ZqParticleDefinition("proton", 938.27208816, +1.0, 2212, "baryon") {}

ZqProton* ZqProton::Definition() {
  static ZqProton* instance = new ZqProton();
  return instance;
}
