// The positive muon ("mu+"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqMuonPlus : public ZqParticleDefinition {
public:
  static ZqMuonPlus* Definition();
  static ZqMuonPlus* MuonPlus() { return Definition(); }
  static ZqMuonPlus* MuonPlusDefinition() { return Definition(); }

private:
  ZqMuonPlus();
};
