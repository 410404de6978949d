#include "zqxrays/binding/particles/MuonMinus.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqMuonMinus::ZqMuonMinus() : ZqParticleDefinition("mu-", 105.6583755, -1.0, 13, "lepton") {}

ZqMuonMinus* ZqMuonMinus::Definition() {
  static ZqMuonMinus* instance = new ZqMuonMinus();
  return instance;
}
