/*
 * Looks particles up by name in a table that starts out unfilled. A name that is not found makes
 * the lookup create the whole standard set and search once more, which relies on creation entering
 * each particle here.
 */
#include "binding/ParticleTable.hh"

#include "binding/Alpha.hh"
#include "binding/AntiProton.hh"
#include "binding/ChargedBlipon.hh"
#include "binding/Deuteron.hh"
#include "binding/Electron.hh"
#include "binding/Gamma.hh"
#include "binding/He3.hh"
#include "binding/KaonMinus.hh"
#include "binding/KaonPlus.hh"
#include "binding/MuonMinus.hh"
#include "binding/MuonPlus.hh"
#include "binding/Neutron.hh"
#include "binding/OpticalPhoton.hh"
#include "binding/PionMinus.hh"
#include "binding/PionPlus.hh"
#include "binding/Positron.hh"
#include "binding/Proton.hh"
#include "binding/Triton.hh"

namespace {
void CreateStandardParticles() {
  ZqGamma::Definition();
  ZqOpticalPhoton::Definition();
  ZqElectron::Definition();
  ZqPositron::Definition();
  ZqMuonPlus::Definition();
  ZqMuonMinus::Definition();
  ZqPionPlus::Definition();
  ZqPionMinus::Definition();
  ZqKaonPlus::Definition();
  ZqKaonMinus::Definition();
  ZqProton::Definition();
  ZqAntiProton::Definition();
  ZqNeutron::Definition();
  ZqDeuteron::Definition();
  ZqTriton::Definition();
  ZqHe3::Definition();
  ZqAlpha::Definition();
  ZqChargedBlipon::Definition();
}
} // namespace

ZqParticleTable& ZqParticleTable::Instance() {
  static ZqParticleTable table;
  return table;
}

// The emplace call never overwrites, so an earlier entry of the same name stays.
void ZqParticleTable::Insert(const ZqParticleDefinition* particle) {
  fByName.emplace(particle->GetParticleName(), particle);
}

// Asking for "e-" before anything has created it still works through the second search; a name
// unknown even then gives null, after repeating the creation calls.
const ZqParticleDefinition* ZqParticleTable::Find(const ZqString& name) {
  auto it = fByName.find(name);
  if (it == fByName.end()) {
    CreateStandardParticles();
    it = fByName.find(name);
  }
  return it == fByName.end() ? nullptr : it->second;
}

// Kept by hand: these 18 names follow the order of the calls in CreateStandardParticles, so change
// both together.
const char* ZqParticleTable::StandardNames() {
  return "gamma, opticalphoton, e-, e+, mu+, mu-, pi+, pi-, kaon+, kaon-, proton, anti_proton, "
         "neutron, deuteron, triton, He3, alpha, chargedblipon";
}
