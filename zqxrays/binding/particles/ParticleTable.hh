// Registry of the particle types by name. The named singletons register
// themselves when first used; Find() also creates the standard types on demand.
// Thread-safe: a type first used on a worker thread registers itself there.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <map>
#include <mutex>

class ZqParticleDefinition;

class ZqParticleTable {
public:
  static ZqParticleTable& Instance();

  void Insert(const ZqParticleDefinition* particle);
  // The type of this name: a standard one ("e-", "proton", "alpha", ...) or one
  // created before; null for an unknown name.
  const ZqParticleDefinition* Find(const ZqString& name);
  // Names of the standard types, for messages listing the allowed values.
  static const char* StandardNames();

private:
  ZqParticleTable() = default;
  // The entry of this name or null, under the lock.
  const ZqParticleDefinition* Lookup(const ZqString& name);

  std::mutex fMutex; // held by no call that creates a type
  std::map<ZqString, const ZqParticleDefinition*> fByName;
};
