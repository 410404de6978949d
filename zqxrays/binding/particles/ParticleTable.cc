#include "zqxrays/binding/particles/ParticleTable.hh"

#include "zqxrays/binding/particles/StandardParticles.hh"

ZqParticleTable& ZqParticleTable::Instance() {
  static ZqParticleTable table;
  return table;
}

void ZqParticleTable::Insert(const ZqParticleDefinition* particle) {
  fByName.emplace(particle->GetParticleName(), particle);
}

const ZqParticleDefinition* ZqParticleTable::Find(const ZqString& name) {
  auto it = fByName.find(name);
  if (it == fByName.end()) {
    ZqCreateStandardParticles();
    it = fByName.find(name);
  }
  return it == fByName.end() ? nullptr : it->second;
}

const char* ZqParticleTable::StandardNames() {
  return ZqStandardParticleNames();
}
