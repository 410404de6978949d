#include "zqxrays/binding/particles/Positron.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

namespace {
using ZqPhysicalConstants::kElectronMass;
} // namespace

// Mass in MeV and charge in units of the positron charge.
ZqPositron::ZqPositron() : ZqParticleDefinition("e+", kElectronMass, +1.0, -11, "lepton") {}

ZqPositron* ZqPositron::Definition() {
  static ZqPositron* instance = new ZqPositron();
  return instance;
}
