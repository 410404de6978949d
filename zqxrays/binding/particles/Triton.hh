// The triton ("triton"): a singleton particle type.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

class ZqTriton : public ZqParticleDefinition {
public:
  static ZqTriton* Definition();
  static ZqTriton* Triton() { return Definition(); }
  static ZqTriton* TritonDefinition() { return Definition(); }

private:
  ZqTriton();
};
