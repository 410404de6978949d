#include "zqxrays/optical/ScintillationGenerator.hh"

#include "zqxrays/binding/numerics/MersenneTwister.hh"
#include "zqxrays/binding/numerics/SinCosTurn.hh"
#include "zqxrays/binding/numerics/VectorForms.hh"

#include <vdt/log.h>

#include <cmath>

namespace {
// Largest rise time, in decay times, for which the delay is drawn by
// rejection; beyond it a photon would need over a hundred tries on average.
constexpr double kMaxRiseOverDecay = 100.0;
} // namespace

ZqScintillationGenerator::ZqScintillationGenerator(const ZqOpticalGenstep& genstep,
                                                   const ZqPhysicsOrderedFreeVector& integral)
    : fSpectrum(integral), fStart(genstep.preStepPosition),
      fChord(genstep.postStepPosition - genstep.preStepPosition), fStartTime(genstep.preStepTime),
      fLength(genstep.stepLength), fMeanSpeed(0.5 * (genstep.preStepSpeed + genstep.postStepSpeed)),
      fNeutral(genstep.charge == 0.0), fIntegralMax(integral.GetLastValue()),
      fRise(genstep.riseTime), fDecay(genstep.decayTime) {}

template <class Engine>
void ZqScintillationGenerator::Draw(Engine& engine, int n, Draws& draws) const {
  for (int i = 0; i < n; ++i) {
    draws.integral[i] = engine.flat() * fIntegralMax;
    draws.cost[i] = 1.0 - 2.0 * engine.flat();
    draws.turn[i] = engine.flat();
    draws.twist[i] = engine.flat();
    // A neutral parent leaves its energy through its secondaries at the end of the step.
    draws.fraction[i] = fNeutral ? 1.0 : engine.flat();
    draws.delay[i] = fRise != 0.0 ? SampleDelay(fRise, fDecay, engine) : engine.flat();
  }
}

namespace {
// The sines and cosines of the azimuths and the polarisation angles, the
// travel times along the chord and the decay delays of a chunk, a vector
// register of photons at a time.
void Arithmetic(const double* __restrict turns, const double* __restrict twists,
                const double* __restrict fractions, double length, double speed, double decay,
                bool pureDecay, double* __restrict sinPhi, double* __restrict cosPhi,
                double* __restrict sinTwist, double* __restrict cosTwist, double* __restrict travel,
                double* __restrict delay, int n) {
  ZqVectorKernel([=] {
    for (int i = 0; i < n; ++i) {
      ZqSinCosTurn(turns[i], sinPhi[i], cosPhi[i]);
      ZqSinCosTurn(twists[i], sinTwist[i], cosTwist[i]);
    }
    // A particle at rest (zero speed) takes no time to cover a zero length.
    for (int i = 0; i < n; ++i) {
      travel[i] = speed > 0.0 ? fractions[i] * length / speed : 0.0;
    }
    if (pureDecay) {
      for (int i = 0; i < n; ++i) {
        delay[i] = -decay * vdt::fast_log(delay[i]); // VDT's inline log, within 1 ulp of log
      }
    }
  });
}
} // namespace

void ZqScintillationGenerator::Photons(Draws& d, int n, ZqGeneratedPhoton* photons) const {
  Arithmetic(d.turn, d.twist, d.fraction, fLength, fMeanSpeed, fDecay, fRise == 0.0, d.sinPhi,
             d.cosPhi, d.sinTwist, d.cosTwist, d.travel, d.delay, n);
  for (int i = 0; i < n; ++i) {
    ZqGeneratedPhoton& photon = photons[i];
    photon.energy = fSpectrum.Energy(d.integral[i]);
    const double cost = d.cost[i];
    const double sint = std::sqrt((1.0 - cost) * (1.0 + cost));
    const double sinp = d.sinPhi[i];
    const double cosp = d.cosPhi[i];
    photon.direction.set(sint * cosp, sint * sinp, cost);

    // Linear polarisation at a uniform angle in the plane perpendicular to the direction.
    const CLHEP::Hep3Vector theta(cost * cosp, cost * sinp, -sint);
    const CLHEP::Hep3Vector phiHat = photon.direction.cross(theta);
    photon.polarization = d.cosTwist[i] * theta + d.sinTwist[i] * phiHat;
    const double norm = photon.polarization.mag();
    if (norm > 0.0) {
      photon.polarization *= 1.0 / norm;
    }
    double dt = d.travel[i];
    dt += d.delay[i];
    photon.time = fStartTime + dt;
    photon.position = fStart + d.fraction[i] * fChord;
  }
}

template <class Engine> ZqGeneratedPhoton ZqScintillationGenerator::operator()(Engine& engine) {
  Draws draws;
  Draw(engine, 1, draws);
  ZqGeneratedPhoton photon;
  Photons(draws, 1, &photon);
  fLastIntegralValue = draws.integral[0];
  return photon;
}

template <class Engine>
double ZqScintillationGenerator::SampleDelay(double tau1, double tau2, Engine& engine) {
  if (!(tau2 > 0.0) || std::isinf(tau2)) {
    return 0.0; // the density narrows to t = 0 as the decay time goes to 0
  }
  if (!(tau1 >= 0.0) || std::isinf(tau1)) {
    return -tau2 * std::log(engine.flat());
  }
  if (tau1 > kMaxRiseOverDecay * tau2) {
    // The density is that of the sum of two exponential times, of means tau2
    // and tau1 tau2 / (tau1 + tau2): drawn directly, two numbers.
    const double decayTime = -tau2 * std::log(engine.flat());
    return decayTime - tau2 / (1.0 + tau2 / tau1) * std::log(engine.flat());
  }
  while (true) {
    const double u1 = engine.flat();
    const double u2 = engine.flat();
    const double t = -tau2 * std::log(1.0 - u1);
    // The density over its exponential envelope: exp(-t/tau2) (1 - exp(-t/tau1))
    // (tau1 + tau2) / tau2^2 over exp(-t/tau2) (tau1 + tau2) / tau2^2.
    if (u2 <= 1.0 - std::exp(-t / tau1)) {
      return t;
    }
  }
}

template ZqGeneratedPhoton ZqScintillationGenerator::operator()(CLHEP::HepRandomEngine&);
template ZqGeneratedPhoton ZqScintillationGenerator::operator()(ZqMersenneTwister&);
template double ZqScintillationGenerator::SampleDelay(double, double, CLHEP::HepRandomEngine&);
template double ZqScintillationGenerator::SampleDelay(double, double, ZqMersenneTwister&);
template void ZqScintillationGenerator::Draw(CLHEP::HepRandomEngine&, int, Draws&) const;
template void ZqScintillationGenerator::Draw(ZqMersenneTwister&, int, Draws&) const;
