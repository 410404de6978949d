// The charged massless test particle; no physics process applies to it ("chargedblipon"): a
// singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqChargedBlipon : public ZqParticleDefinition {
public:
  static ZqChargedBlipon* Definition();
  static ZqChargedBlipon* ChargedBlipon() { return Definition(); }
  static ZqChargedBlipon* ChargedBliponDefinition() { return Definition(); }

private:
  ZqChargedBlipon();
};
