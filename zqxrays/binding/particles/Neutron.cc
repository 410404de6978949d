#include "zqxrays/binding/particles/Neutron.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqNeutron::ZqNeutron() : ZqParticleDefinition("neutron", 939.56542052, 0.0, 2112, "baryon") {}

ZqNeutron* ZqNeutron::Definition() {
  static ZqNeutron* instance = new ZqNeutron();
  return instance;
}
