// A particle type. Every type is a singleton, so types compare by identity.
#pragma once

#include "zqxrays/binding/support/Types.hh"

class ZqParticleDefinition {
public:
  // mass in MeV, charge in units of the positron charge.
  ZqParticleDefinition(const ZqString& name, double mass, double charge, int pdgEncoding,
                       const ZqString& type, bool shortLived = false);
  virtual ~ZqParticleDefinition() = default;
  ZqParticleDefinition(const ZqParticleDefinition&) = delete;
  ZqParticleDefinition& operator=(const ZqParticleDefinition&) = delete;

  const ZqString& GetParticleName() const { return fName; }
  double GetPDGMass() const { return fMass; }
  double GetPDGCharge() const { return fCharge; }
  // "gamma", "lepton", "meson", "baryon", "nucleus", "opticalphoton", "blipon".
  const ZqString& GetParticleType() const { return fType; }
  bool IsShortLived() const { return fShortLived; }

  // The type of the given name among those created so far, or null.
  static const ZqParticleDefinition* FindParticle(const ZqString& name);

private:
  ZqString fName;
  double fMass;
  double fCharge;
  int fPDGEncoding;
  ZqString fType;
  bool fShortLived;
};
