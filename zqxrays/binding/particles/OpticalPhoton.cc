#include "zqxrays/binding/particles/OpticalPhoton.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqOpticalPhoton::ZqOpticalPhoton()
    : ZqParticleDefinition("opticalphoton", 0.0, 0.0, -22, "opticalphoton") {}

ZqOpticalPhoton* ZqOpticalPhoton::Definition() {
  static ZqOpticalPhoton* instance = new ZqOpticalPhoton();
  return instance;
}
