#include "zqxrays/optical/CerenkovGenerator.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/RotateUz.hh"
#include "zqxrays/binding/numerics/SinCosTurn.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include "zqxrays/binding/numerics/MersenneTwister.hh"

#include <algorithm>
#include <cmath>

namespace {
using ZqPhysicalConstants::kSpeedOfLight;
} // namespace

ZqCerenkovGenerator::ZqCerenkovGenerator(const ZqOpticalGenstep& genstep,
                                         const ZqPhysicsOrderedFreeVector& rindex)
    : fRindex(rindex), fIndex(rindex), fStart(genstep.preStepPosition),
      fChord(genstep.postStepPosition - genstep.preStepPosition),
      fChordDirection(fChord.mag2() > 0.0 ? fChord.unit() : CLHEP::Hep3Vector()),
      fStartTime(genstep.preStepTime), fLength(genstep.stepLength),
      fMinEnergy(rindex.GetFirstEnergy()),
      fEnergySpan(rindex.GetLastEnergy() - rindex.GetFirstEnergy()),
      fInverseBeta(1.0 / (0.5 * (genstep.preStepSpeed / kSpeedOfLight +
                                 genstep.postStepSpeed / kSpeedOfLight))),
      fPreYield(genstep.preStepYield), fPostYield(genstep.postStepYield),
      fMaxYield(std::max(genstep.preStepYield, genstep.postStepYield)),
      fMeanSpeed(0.5 * (genstep.preStepSpeed + genstep.postStepSpeed)) {
  const double maxCos = fInverseBeta / rindex.GetLastValue();
  fMaxSin2 = (1.0 - maxCos) * (1.0 + maxCos);
}

template <class Engine>
ZqGeneratedPhoton ZqCerenkovGenerator::operator()(Engine& engine) const {
  // Energy flat in the index range, accepted with the Frank-Tamm weight sin^2(theta).
  double energy;
  double cosTheta;
  double sin2Theta;
  do {
    energy = fMinEnergy + engine.flat() * fEnergySpan;
    cosTheta = fInverseBeta / fIndex.Value(energy);
    sin2Theta = (1.0 - cosTheta) * (1.0 + cosTheta);
  } while (engine.flat() * fMaxSin2 > sin2Theta);

  const double turn = engine.flat(); // the azimuth, in turns
  const double sinTheta = std::sqrt(sin2Theta);
  double sinPhi;
  double cosPhi;
  ZqSinCosTurn(turn, sinPhi, cosPhi);

  ZqGeneratedPhoton photon;
  photon.energy = energy;
  photon.direction.set(sinTheta * cosPhi, sinTheta * sinPhi, cosTheta);
  ZqRotateUz(photon.direction, fChordDirection);
  // In the plane of the direction and the chord, perpendicular to the direction.
  photon.polarization.set(cosTheta * cosPhi, cosTheta * sinPhi, -sinTheta);
  ZqRotateUz(photon.polarization, fChordDirection);

  // Emission point along the chord, weighted by the yield falling (or rising)
  // linearly from the pre-step to the post-step point.
  double fraction;
  double delta;
  double expected;
  do {
    fraction = engine.flat();
    delta = fraction * fLength;
    expected = fPreYield - delta * (fPreYield - fPostYield) / fLength;
  } while (engine.flat() * fMaxYield > expected);

  photon.time = fStartTime + delta / fMeanSpeed;
  photon.position = fStart + fraction * fChord;
  return photon;
}

template ZqGeneratedPhoton ZqCerenkovGenerator::operator()(CLHEP::HepRandomEngine&) const;
template ZqGeneratedPhoton ZqCerenkovGenerator::operator()(ZqMersenneTwister&) const;
