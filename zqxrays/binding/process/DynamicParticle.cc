#include "zqxrays/binding/process/DynamicParticle.hh"

#include "zqxrays/binding/particles/ParticleDefinition.hh"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
bool NormalSquare(double length2) {
  return length2 >= DBL_MIN && length2 <= DBL_MAX;
}

// The largest |component| of v.
double LargestComponent(const CLHEP::Hep3Vector& v) {
  return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())});
}

// Length of v without overflow or underflow of its squares: where they leave
// the normal double range, v is first divided by its largest component.
double Length(const CLHEP::Hep3Vector& v) {
  const double length2 = v.mag2();
  const double scale = LargestComponent(v);
  if (NormalSquare(length2) || !(scale > 0.0 && scale <= DBL_MAX)) {
    return std::sqrt(length2);
  }
  return scale * (v / scale).mag();
}

// v made unit, scaled first like Length; the zero vector (and one that is not
// finite) as it is.
CLHEP::Hep3Vector Unit(const CLHEP::Hep3Vector& v) {
  const double length2 = v.mag2();
  if (NormalSquare(length2)) {
    return v * (1.0 / std::sqrt(length2));
  }
  const double scale = LargestComponent(v);
  if (!(scale > 0.0 && scale <= DBL_MAX)) {
    return v;
  }
  const CLHEP::Hep3Vector scaled = v / scale;
  return scaled * (1.0 / scaled.mag());
}
} // namespace

ZqDynamicParticle::ZqDynamicParticle(const ZqParticleDefinition* definition,
                                     const CLHEP::Hep3Vector& direction, double kineticEnergy)
    : fDefinition(definition), fMass(definition->GetPDGMass()), fKineticEnergy(kineticEnergy),
      fDirection(Unit(direction)) {}

ZqDynamicParticle::ZqDynamicParticle(const ZqParticleDefinition* definition,
                                     const CLHEP::Hep3Vector& momentum)
    : fDefinition(definition), fMass(definition->GetPDGMass()), fKineticEnergy(0.0),
      fDirection(Unit(momentum)) {
  const double p = Length(momentum);
  // T = sqrt(p^2 + m^2) - m = p^2 / (sqrt(p^2 + m^2) + m), precise when p << m;
  // hypot and the ratio (at most 1) keep it finite for every finite p.
  fKineticEnergy = p > 0.0 ? p * (p / (std::hypot(p, fMass) + fMass)) : 0.0;
}

// With x = T / E (E = T + m), p / E = sqrt(x (2 - x)): no product of two
// energies is formed, so neither p nor beta overflows for a finite T, and
// x (2 - x) = 1 - (1 - x)^2 never rounds above 1. A particle without energy,
// or with a negative kinetic energy, is at rest; one that is not a number
// gives not a number.
double ZqDynamicParticle::GetBeta() const {
  const double e = GetTotalEnergy();
  if (e <= 0.0) {
    return 0.0;
  }
  const double x = fKineticEnergy / e;
  return x < 0.0 ? 0.0 : std::sqrt(x * (2.0 - x));
}

double ZqDynamicParticle::GetTotalMomentum() const {
  return GetTotalEnergy() * GetBeta();
}
