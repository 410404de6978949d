#include "zqxrays/binding/particles/ParticleTable.hh"

#include "zqxrays/binding/particles/Alpha.hh"
#include "zqxrays/binding/particles/AntiProton.hh"
#include "zqxrays/binding/particles/ChargedBlipon.hh"
#include "zqxrays/binding/particles/Deuteron.hh"
#include "zqxrays/binding/particles/Electron.hh"
#include "zqxrays/binding/particles/Gamma.hh"
#include "zqxrays/binding/particles/He3.hh"
#include "zqxrays/binding/particles/KaonMinus.hh"
#include "zqxrays/binding/particles/KaonPlus.hh"
#include "zqxrays/binding/particles/MuonMinus.hh"
#include "zqxrays/binding/particles/MuonPlus.hh"
#include "zqxrays/binding/particles/Neutron.hh"
#include "zqxrays/binding/particles/OpticalPhoton.hh"
#include "zqxrays/binding/particles/PionMinus.hh"
#include "zqxrays/binding/particles/PionPlus.hh"
#include "zqxrays/binding/particles/Positron.hh"
#include "zqxrays/binding/particles/Proton.hh"
#include "zqxrays/binding/particles/Triton.hh"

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

void ZqParticleTable::Insert(const ZqParticleDefinition* particle) {
  fByName.emplace(particle->GetParticleName(), particle);
}

const ZqParticleDefinition* ZqParticleTable::Find(const ZqString& name) {
  auto it = fByName.find(name);
  if (it == fByName.end()) {
    CreateStandardParticles();
    it = fByName.find(name);
  }
  return it == fByName.end() ? nullptr : it->second;
}

const char* ZqParticleTable::StandardNames() {
  return "gamma, opticalphoton, e-, e+, mu+, mu-, pi+, pi-, kaon+, kaon-, proton, anti_proton, "
         "neutron, deuteron, triton, He3, alpha, chargedblipon";
}
