#include "zqxrays/binding/particles/Proton.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

namespace {
using ZqPhysicalConstants::kProtonMass;
} // namespace

// Mass in MeV and charge in units of the positron charge.
ZqProton::ZqProton() : ZqParticleDefinition("proton", kProtonMass, +1.0, 2212, "baryon") {}

ZqProton* ZqProton::Definition() {
  static ZqProton* instance = new ZqProton();
  return instance;
}
