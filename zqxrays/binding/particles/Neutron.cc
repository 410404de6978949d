#include "zqxrays/binding/particles/Neutron.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

namespace {
using ZqPhysicalConstants::kNeutronMass;
} // namespace

// Mass in MeV and charge in units of the positron charge.
ZqNeutron::ZqNeutron() : ZqParticleDefinition("neutron", kNeutronMass, 0.0, 2112, "baryon") {}

ZqNeutron* ZqNeutron::Definition() {
  static ZqNeutron* instance = new ZqNeutron();
  return instance;
}
