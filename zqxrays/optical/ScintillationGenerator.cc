#include "zqxrays/optical/ScintillationGenerator.hh"

#include "zqxrays/binding/numerics/MersenneTwister.hh"
#include "zqxrays/binding/numerics/SinCosTurn.hh"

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

template <class Engine> ZqGeneratedPhoton ZqScintillationGenerator::operator()(Engine& engine) {
  ZqGeneratedPhoton photon;
  fLastIntegralValue = engine.flat() * fIntegralMax;
  photon.energy = fSpectrum.Energy(fLastIntegralValue);

  const double cost = 1.0 - 2.0 * engine.flat();
  const double sint = std::sqrt((1.0 - cost) * (1.0 + cost));
  const double turn = engine.flat(); // the azimuth, in turns
  double sinp;
  double cosp;
  ZqSinCosTurn(turn, sinp, cosp);
  photon.direction.set(sint * cosp, sint * sinp, cost);

  // Linear polarisation at a uniform angle in the plane perpendicular to the direction.
  const CLHEP::Hep3Vector theta(cost * cosp, cost * sinp, -sint);
  const CLHEP::Hep3Vector phiHat = photon.direction.cross(theta);
  double sina;
  double cosa;
  ZqSinCosTurn(engine.flat(), sina, cosa);
  photon.polarization = cosa * theta + sina * phiHat;
  const double norm = photon.polarization.mag();
  if (norm > 0.0) {
    photon.polarization *= 1.0 / norm;
  }

  // A neutral parent leaves its energy through its secondaries at the end of the step.
  const double fraction = fNeutral ? 1.0 : engine.flat();
  // A particle at rest (zero speed) takes no time to cover a zero length.
  double dt = fMeanSpeed > 0.0 ? fraction * fLength / fMeanSpeed : 0.0;
  // VDT's inline log, within 1 ulp of log.
  dt += fRise != 0.0 ? SampleDelay(fRise, fDecay, engine) : -fDecay * vdt::fast_log(engine.flat());
  photon.time = fStartTime + dt;
  photon.position = fStart + fraction * fChord;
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
