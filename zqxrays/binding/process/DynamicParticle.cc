#include "zqxrays/binding/process/DynamicParticle.hh"

#include "zqxrays/binding/particles/ParticleDefinition.hh"

#include <cmath>

ZqDynamicParticle::ZqDynamicParticle(const ZqParticleDefinition* definition,
                                     const CLHEP::Hep3Vector& direction, double kineticEnergy)
    : fDefinition(definition), fMass(definition->GetPDGMass()), fKineticEnergy(kineticEnergy),
      fDirection(direction.mag2() > 0.0 ? direction.unit() : direction) {}

ZqDynamicParticle::ZqDynamicParticle(const ZqParticleDefinition* definition,
                                     const CLHEP::Hep3Vector& momentum)
    : fDefinition(definition), fMass(definition->GetPDGMass()), fKineticEnergy(0.0),
      fDirection(momentum.mag2() > 0.0 ? momentum.unit() : momentum) {
  const double p = momentum.mag();
  // T = sqrt(p^2 + m^2) - m, written to keep precision when p << m.
  fKineticEnergy = p * p / (std::sqrt(p * p + fMass * fMass) + fMass);
}

double ZqDynamicParticle::GetCharge() const {
  return fDefinition->GetPDGCharge();
}

double ZqDynamicParticle::GetTotalMomentum() const {
  return std::sqrt(fKineticEnergy * (fKineticEnergy + 2.0 * fMass));
}

double ZqDynamicParticle::GetBeta() const {
  const double e = GetTotalEnergy();
  return e > 0.0 ? GetTotalMomentum() / e : 0.0;
}

using ZqDynamicParticlePool = ZqObjectPool<sizeof(ZqDynamicParticle), alignof(ZqDynamicParticle)>;

void* ZqDynamicParticle::operator new(std::size_t size) {
  return size == sizeof(ZqDynamicParticle) ? ZqDynamicParticlePool::Allocate()
                                           : ::operator new(size);
}

void ZqDynamicParticle::operator delete(void* p, std::size_t size) {
  if (size == sizeof(ZqDynamicParticle)) {
    ZqDynamicParticlePool::Release(p);
  } else {
    ::operator delete(p);
  }
}
