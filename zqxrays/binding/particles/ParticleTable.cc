/*
 * Keeps one name-to-type map behind a mutex; Find looks a name up, and on a miss creates the
 * standard types and looks again.
 */
#include "zqxrays/binding/particles/ParticleTable.hh"

#include "zqxrays/binding/particles/StandardParticles.hh"

ZqParticleTable& ZqParticleTable::Instance() {
  static ZqParticleTable table;
  return table;
}

void ZqParticleTable::Insert(const ZqParticleDefinition* particle) {
  const std::lock_guard<std::mutex> lock(fMutex);
  // emplace leaves an existing entry alone, so the first type registered under a name stays.
  fByName.emplace(particle->GetParticleName(), particle);
}

const ZqParticleDefinition* ZqParticleTable::Lookup(const ZqString& name) {
  const std::lock_guard<std::mutex> lock(fMutex);
  const auto it = fByName.find(name);
  return it == fByName.end() ? nullptr : it->second;
}

const ZqParticleDefinition* ZqParticleTable::Find(const ZqString& name) {
  if (const ZqParticleDefinition* particle = Lookup(name)) {
    return particle;
  }
  // Outside the lock: each new type inserts itself.
  ZqCreateStandardParticles();
  return Lookup(name);
}

const char* ZqParticleTable::StandardNames() {
  return ZqStandardParticleNames();
}
