// A particle in motion: its type, kinetic energy, direction and polarisation.
#pragma once

#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/support/ObjectPool.hh"

#include <CLHEP/Vector/ThreeVector.h>

class ZqDynamicParticle {
public:
  // Pooled: secondaries are created and destroyed by the thousand per event
  // (inline, so that a process's photon loop makes its particles without a call).
  static void* operator new(std::size_t size) {
    return size == sizeof(ZqDynamicParticle)
               ? ZqObjectPool<sizeof(ZqDynamicParticle), alignof(ZqDynamicParticle)>::Allocate()
               : ::operator new(size);
  }
  static void operator delete(void* p, std::size_t size) {
    if (size == sizeof(ZqDynamicParticle)) {
      ZqObjectPool<sizeof(ZqDynamicParticle), alignof(ZqDynamicParticle)>::Release(p);
    } else {
      ::operator delete(p);
    }
  }

  // Direction (made unit) and kinetic energy in MeV.
  ZqDynamicParticle(const ZqParticleDefinition* definition, const CLHEP::Hep3Vector& direction,
                    double kineticEnergy);
  // Marks a direction that is already a unit vector.
  struct UnitDirection {};
  // A direction that is a unit vector already (a generator's, say), taken as
  // it is without being normalised again, with the kinetic energy (MeV) and
  // the polarisation.
  ZqDynamicParticle(const ZqParticleDefinition* definition, UnitDirection,
                    const CLHEP::Hep3Vector& direction, double kineticEnergy,
                    const CLHEP::Hep3Vector& polarization)
      : fDefinition(definition), fMass(definition->GetPDGMass()), fKineticEnergy(kineticEnergy),
        fDirection(direction), fPolarization(polarization) {}
  // From a momentum vector (MeV): direction and kinetic energy follow from it.
  ZqDynamicParticle(const ZqParticleDefinition* definition, const CLHEP::Hep3Vector& momentum);

  const ZqParticleDefinition* GetDefinition() const { return fDefinition; }
  const ZqParticleDefinition* GetParticleDefinition() const { return fDefinition; }
  double GetKineticEnergy() const { return fKineticEnergy; }
  void SetKineticEnergy(double energy) { fKineticEnergy = energy; }
  // The dynamic mass (MeV); the type's PDG mass unless set otherwise.
  double GetMass() const { return fMass; }
  void SetMass(double mass) { fMass = mass; }
  double GetTotalEnergy() const { return fKineticEnergy + fMass; }
  double GetTotalMomentum() const;
  CLHEP::Hep3Vector GetMomentum() const { return GetTotalMomentum() * fDirection; }
  double GetBeta() const;
  const CLHEP::Hep3Vector& GetMomentumDirection() const { return fDirection; }
  void SetMomentumDirection(const CLHEP::Hep3Vector& direction) { fDirection = direction; }
  const CLHEP::Hep3Vector& GetPolarization() const { return fPolarization; }
  void SetPolarization(double x, double y, double z) { fPolarization.set(x, y, z); }
  void SetPolarization(const CLHEP::Hep3Vector& polarization) { fPolarization = polarization; }

private:
  const ZqParticleDefinition* fDefinition;
  double fMass;
  double fKineticEnergy;
  CLHEP::Hep3Vector fDirection;
  CLHEP::Hep3Vector fPolarization;
};
