// Particle types of any mass and charge for tests, each made once under its
// own name and kept for the program's life.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"

#include <memory>
#include <vector>

// A particle of any charge, registered once under its own name.
inline const ZqParticleDefinition* Charged(const char* name, double mass, double charge) {
  static std::vector<std::unique_ptr<ZqParticleDefinition>> owned;
  if (const ZqParticleDefinition* known = ZqParticleDefinition::FindParticle(name)) {
    return known;
  }
  owned.push_back(std::make_unique<ZqParticleDefinition>(name, mass, charge, 0, "test"));
  return owned.back().get();
}
