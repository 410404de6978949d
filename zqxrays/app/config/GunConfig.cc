#include "zqxrays/app/config/GunConfig.hh"

#include "zqxrays/binding/particles/IonTable.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"

const ZqParticleDefinition* ZqGunParticle(const ZqGunConfig& gun) {
  return gun.particle.empty() ? ZqIonTable::GetIon(gun.ionZ, gun.ionA)
                              : ZqParticleTable::Instance().Find(gun.particle);
}
