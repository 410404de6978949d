#include "zqxrays/optical/CerenkovGenerator.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/RotateUz.hh"
#include "zqxrays/binding/numerics/SinCosTurn.hh"
#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include "zqxrays/binding/numerics/MersenneTwister.hh"

#include <algorithm>
#include <cfloat>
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
  // The computed yield at any point of the chord is the smaller end's yield
  // at least, less a few roundings of the two yields.
  fSureYield = std::min(fPreYield, fPostYield) -
               8.0 * DBL_EPSILON * (std::abs(fPreYield) + std::abs(fPreYield - fPostYield));
  const double maxCos = fInverseBeta / rindex.GetLastValue();
  fMaxSin2 = (1.0 - maxCos) * (1.0 + maxCos);
}

template <class Engine> void ZqCerenkovGenerator::Draw(Engine& engine, int n, Draws& draws) const {
  for (int i = 0; i < n; ++i) {
    // Energy flat in the index range, accepted with the Frank-Tamm weight sin^2(theta).
    double energy;
    double cosTheta;
    double sin2Theta;
    do {
      energy = fMinEnergy + engine.flat() * fEnergySpan;
      cosTheta = fInverseBeta / fIndex.Value(energy);
      sin2Theta = (1.0 - cosTheta) * (1.0 + cosTheta);
    } while (engine.flat() * fMaxSin2 > sin2Theta);
    draws.energy[i] = energy;
    draws.cosTheta[i] = cosTheta;
    draws.sin2Theta[i] = sin2Theta;
    draws.turn[i] = engine.flat(); // the azimuth

    // Emission point along the chord, weighted by the yield falling (or rising)
    // linearly from the pre-step to the post-step point.
    // A weight below fSureYield is below the yield anywhere on the step: the
    // yield need not be worked out to accept it.
    double fraction;
    double delta;
    double weight;
    do {
      fraction = engine.flat();
      delta = fraction * fLength;
      weight = engine.flat() * fMaxYield;
    } while (weight > fSureYield &&
             weight > fPreYield - delta * (fPreYield - fPostYield) / fLength);
    draws.fraction[i] = fraction;
    draws.delta[i] = delta;
  }
}

namespace {
// The sines and cosines of the azimuths of a chunk and the emission times of
// its points, a vector register of photons at a time.
void AzimuthsAndTimes(const double* __restrict turns, const double* __restrict deltas,
                      double startTime, double speed, double* __restrict sines,
                      double* __restrict cosines, double* __restrict times, int n) {
  ZqVectorKernel([=] {
    for (int i = 0; i < n; ++i) {
      ZqSinCosTurn(turns[i], sines[i], cosines[i]);
      times[i] = startTime + deltas[i] / speed;
    }
  });
}
} // namespace

void ZqCerenkovGenerator::Photons(Draws& d, int n, ZqGeneratedPhoton* photons) const {
  AzimuthsAndTimes(d.turn, d.delta, fStartTime, fMeanSpeed, d.sinPhi, d.cosPhi, d.time, n);
  for (int i = 0; i < n; ++i) {
    ZqGeneratedPhoton& photon = photons[i];
    const double cosTheta = d.cosTheta[i];
    const double sinTheta = std::sqrt(d.sin2Theta[i]);
    const double cosPhi = d.cosPhi[i];
    const double sinPhi = d.sinPhi[i];
    photon.energy = d.energy[i];
    photon.direction.set(sinTheta * cosPhi, sinTheta * sinPhi, cosTheta);
    ZqRotateUz(photon.direction, fChordDirection);
    // In the plane of the direction and the chord, perpendicular to the direction.
    photon.polarization.set(cosTheta * cosPhi, cosTheta * sinPhi, -sinTheta);
    ZqRotateUz(photon.polarization, fChordDirection);
    photon.time = d.time[i];
    photon.position = fStart + d.fraction[i] * fChord;
  }
}

template <class Engine> ZqGeneratedPhoton ZqCerenkovGenerator::operator()(Engine& engine) const {
  Draws draws;
  Draw(engine, 1, draws);
  ZqGeneratedPhoton photon;
  Photons(draws, 1, &photon);
  return photon;
}

template ZqGeneratedPhoton ZqCerenkovGenerator::operator()(CLHEP::HepRandomEngine&) const;
template ZqGeneratedPhoton ZqCerenkovGenerator::operator()(ZqMersenneTwister&) const;
template void ZqCerenkovGenerator::Draw(CLHEP::HepRandomEngine&, int, Draws&) const;
template void ZqCerenkovGenerator::Draw(ZqMersenneTwister&, int, Draws&) const;
