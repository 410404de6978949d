/*
 * Stores the properties of a particle type and enters it by name in ZqParticleTable, which also
 * answers FindParticle.
 */
#include "zqxrays/binding/particles/ParticleDefinition.hh"

#include "zqxrays/binding/particles/ParticleTable.hh"

ZqParticleDefinition::ZqParticleDefinition(const ZqString& name, double mass, double charge,
                                           int pdgEncoding, const ZqString& type, bool shortLived)
    : fName(name), fMass(mass), fCharge(charge), fPDGEncoding(pdgEncoding), fType(type),
      fShortLived(shortLived) {
  // Must follow the initialisation of fName, which Insert reads as the key.
  ZqParticleTable::Instance().Insert(this);
}

const ZqParticleDefinition* ZqParticleDefinition::FindParticle(const ZqString& name) {
  return ZqParticleTable::Instance().Find(name);
}
