#include "zqxrays/binding/particles/Triton.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqTriton::ZqTriton() : ZqParticleDefinition("triton", 2808.92113668, +1.0, 1000010030, "nucleus") {}

ZqTriton* ZqTriton::Definition() {
  static ZqTriton* instance = new ZqTriton();
  return instance;
}
