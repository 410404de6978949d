#include "zqxrays/binding/particles/AntiProton.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

namespace {
using ZqPhysicalConstants::kProtonMass;
} // namespace

// Mass in MeV and charge in units of the positron charge.
ZqAntiProton::ZqAntiProton()
    : ZqParticleDefinition("anti_proton", kProtonMass, -1.0, -2212, "baryon") {}

ZqAntiProton* ZqAntiProton::Definition() {
  static ZqAntiProton* instance = new ZqAntiProton();
  return instance;
}
