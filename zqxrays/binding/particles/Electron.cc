#include "zqxrays/binding/particles/Electron.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

namespace {
using ZqPhysicalConstants::kElectronMass;
} // namespace

// Mass in MeV and charge in units of the positron charge.
ZqElectron::ZqElectron() : ZqParticleDefinition("e-", kElectronMass, -1.0, 11, "lepton") {}

ZqElectron* ZqElectron::Definition() {
  static ZqElectron* instance = new ZqElectron();
  return instance;
}
