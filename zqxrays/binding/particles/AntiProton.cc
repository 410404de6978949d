#include "zqxrays/binding/particles/AntiProton.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqAntiProton::ZqAntiProton()
    : ZqParticleDefinition("anti_proton", 938.27208816, -1.0, -2212, "baryon") {}

ZqAntiProton* ZqAntiProton::Definition() {
  static ZqAntiProton* instance = new ZqAntiProton();
  return instance;
}
