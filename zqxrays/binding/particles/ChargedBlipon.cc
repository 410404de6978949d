#include "zqxrays/binding/particles/ChargedBlipon.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqChargedBlipon::ZqChargedBlipon()
    : ZqParticleDefinition("chargedblipon", 0.0, +1.0, 0, "blipon") {}

ZqChargedBlipon* ZqChargedBlipon::Definition() {
  static ZqChargedBlipon* instance = new ZqChargedBlipon();
  return instance;
}
