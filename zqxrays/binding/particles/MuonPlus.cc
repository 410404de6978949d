#include "zqxrays/binding/particles/MuonPlus.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqMuonPlus::ZqMuonPlus() : ZqParticleDefinition("mu+", 105.6583755, +1.0, -13, "lepton") {}

ZqMuonPlus* ZqMuonPlus::Definition() {
  static ZqMuonPlus* instance = new ZqMuonPlus();
  return instance;
}
