// The positive muon ("mu+"): a singleton particle type.
#pragma once

#include "binding/ParticleDefinition.hh"

class ZqMuonPlus : public ZqParticleDefinition {
public:
  static ZqMuonPlus* Definition();
  static ZqMuonPlus* MuonPlus() { return Definition(); }
  static ZqMuonPlus* MuonPlusDefinition() { return Definition(); }

private:
  ZqMuonPlus();
};
