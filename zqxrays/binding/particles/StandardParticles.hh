// The standard particle types, from one table. Each row becomes a singleton
// class (`ZqElectron`, `ZqGamma`, ...) derived from ZqParticleDefinition, with
// `Definition()` and the accessors `<Accessor>()` and `<Accessor>Definition()`
// (e.g. ZqElectron::Electron(), ZqElectron::ElectronDefinition()); types
// compare by identity. Masses in MeV: the electron, proton and neutron those
// of the project's constants, the others PDG 2022; charges in units of the
// positron charge.
#pragma once

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"

// P(class, accessor, name, mass, charge, PDG code, kind)
#define ZQ_STANDARD_PARTICLES(P)                                                                   \
  P(ZqGamma, Gamma, "gamma", 0.0, 0.0, 22, "gamma")                                                \
  /* tracked by optical processes only */                                                          \
  P(ZqOpticalPhoton, OpticalPhoton, "opticalphoton", 0.0, 0.0, -22, "opticalphoton")               \
  P(ZqElectron, Electron, "e-", ZqPhysicalConstants::kElectronMass, -1.0, 11, "lepton")            \
  P(ZqPositron, Positron, "e+", ZqPhysicalConstants::kElectronMass, +1.0, -11, "lepton")           \
  P(ZqMuonPlus, MuonPlus, "mu+", 105.6583755, +1.0, -13, "lepton")                                 \
  P(ZqMuonMinus, MuonMinus, "mu-", 105.6583755, -1.0, 13, "lepton")                                \
  P(ZqPionPlus, PionPlus, "pi+", 139.57039, +1.0, 211, "meson")                                    \
  P(ZqPionMinus, PionMinus, "pi-", 139.57039, -1.0, -211, "meson")                                 \
  P(ZqKaonPlus, KaonPlus, "kaon+", 493.677, +1.0, 321, "meson")                                    \
  P(ZqKaonMinus, KaonMinus, "kaon-", 493.677, -1.0, -321, "meson")                                 \
  P(ZqProton, Proton, "proton", ZqPhysicalConstants::kProtonMass, +1.0, 2212, "baryon")            \
  P(ZqAntiProton, AntiProton, "anti_proton", ZqPhysicalConstants::kProtonMass, -1.0, -2212,        \
    "baryon")                                                                                      \
  P(ZqNeutron, Neutron, "neutron", ZqPhysicalConstants::kNeutronMass, 0.0, 2112, "baryon")         \
  P(ZqDeuteron, Deuteron, "deuteron", 1875.61294257, +1.0, 1000010020, "nucleus")                  \
  P(ZqTriton, Triton, "triton", 2808.92113668, +1.0, 1000010030, "nucleus")                        \
  /* the helion, the helium-3 nucleus */                                                           \
  P(ZqHe3, He3, "He3", 2808.39160743, +2.0, 1000020030, "nucleus")                                 \
  /* the helium-4 nucleus */                                                                       \
  P(ZqAlpha, Alpha, "alpha", 3727.3794118, +2.0, 1000020040, "nucleus")                            \
  /* a charged massless test particle to which no physics process applies */                       \
  P(ZqChargedBlipon, ChargedBlipon, "chargedblipon", 0.0, +1.0, 0, "blipon")

#define ZQ_DECLARE_STANDARD_PARTICLE(Class, Accessor, name, mass, charge, pdg, kind)               \
  class Class : public ZqParticleDefinition {                                                      \
  public:                                                                                          \
    static Class* Definition();                                                                    \
    static Class* Accessor() { return Definition(); }                                              \
    static Class* Accessor##Definition() { return Definition(); }                                  \
                                                                                                   \
  private:                                                                                         \
    Class();                                                                                       \
  };
ZQ_STANDARD_PARTICLES(ZQ_DECLARE_STANDARD_PARTICLE)
#undef ZQ_DECLARE_STANDARD_PARTICLE

// Creates every standard type (each registers itself with ZqParticleTable).
void ZqCreateStandardParticles();
// Their names, comma separated in table order, for messages listing the allowed values.
const char* ZqStandardParticleNames();
