// The negative muon ("mu-"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqMuonMinus : public ZqParticleDefinition {
public:
  static ZqMuonMinus* Definition();
  static ZqMuonMinus* MuonMinus() { return Definition(); }
  static ZqMuonMinus* MuonMinusDefinition() { return Definition(); }

private:
  ZqMuonMinus();
};
