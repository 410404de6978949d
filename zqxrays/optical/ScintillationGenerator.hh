// Makes the scintillation photons of one generation record (one emission
// component of one step), one per call: the second half of
// ZqScintillation::PostStepDoIt, which the DoIt itself uses, so that photons
// made at once and photons regenerated from a record agree by construction.
//
// Per photon, from the engine given to each call and in this order: the
// energy by inversion of the component's integrated spectrum; cos(theta) and
// phi of an isotropic direction; the angle of a linear polarisation
// perpendicular to it; the point along the chord (charged parents only; a
// neutral one emits at the post-step point); the delay: an exponential of the
// decay time (one number) or, with a rise time, SampleDelay (two per try).
//
// A generator holds no shared mutable state: one per record, on any thread.
#pragma once

#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/OpticalGenstep.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

namespace CLHEP {
class HepRandomEngine;
}

class ZqScintillationGenerator {
public:
  // A record of one component whose running spectrum integral this is (not
  // owned; it must outlive the generator and have points). The record's
  // times must be usable as the process leaves them: a decay time of 0 or
  // more without a rise time.
  ZqScintillationGenerator(const ZqOpticalGenstep& genstep,
                           const ZqPhysicsOrderedFreeVector& integral);

  // For Engine CLHEP::HepRandomEngine, and ZqMersenneTwister, whose draws are inline.
  template <class Engine> ZqGeneratedPhoton operator()(Engine& engine);
  // The photons of `count` calls, each handed to emit(photon) in turn: the
  // same numbers drawn in the same order, but the numbers of a few dozen
  // photons first, then their arithmetic (sines and cosines, logarithms,
  // times) a vector register of photons at a time.
  template <class Engine, class Emit> void Generate(Engine& engine, int count, Emit&& emit) {
    Draws draws;
    ZqGeneratedPhoton photons[kChunk];
    for (int first = 0; first < count; first += kChunk) {
      const int n = count - first < kChunk ? count - first : kChunk;
      Draw(engine, n, draws);
      Photons(draws, n, photons);
      for (int i = 0; i < n; ++i) {
        fLastIntegralValue = draws.integral[i];
        emit(photons[i]);
      }
    }
  }
  // The integral value the last photon's energy was drawn at (for verbose lines).
  double GetLastIntegralValue() const { return fLastIntegralValue; }

  // The emission delay (ns) of a scintillator with rise time tau1 and decay
  // time tau2, with density (tau1 + tau2) / tau2^2 * exp(-t/tau2) * (1 -
  // exp(-t/tau1)): by rejection from the exponential of mean tau2 (two
  // numbers per try, accepted when the second is at most 1 - exp(-t/tau1));
  // for tau1 above 100 tau2 as the sum of two exponential times (two
  // numbers). A tau2 of 0 or below or not finite gives 0 (no number); a tau1
  // below 0 or not finite the pure decay (one number).
  template <class Engine> static double SampleDelay(double tau1, double tau2, Engine& engine);

private:
  static constexpr int kChunk = 32;
  // What the numbers of up to kChunk photons decide, then what follows.
  struct Draws {
    double integral[kChunk]; // the integral value of the energy
    double cost[kChunk];     // cos(theta)
    double turn[kChunk];     // the azimuth, in turns
    double twist[kChunk];    // the polarisation's angle, in turns
    double fraction[kChunk]; // of the chord
    double delay[kChunk];    // ns; before Photons, the number of the decay without a rise time
    double sinPhi[kChunk];
    double cosPhi[kChunk];
    double sinTwist[kChunk];
    double cosTwist[kChunk];
    double travel[kChunk]; // ns, from the pre-step point
  };
  template <class Engine> void Draw(Engine& engine, int n, Draws& draws) const;
  void Photons(Draws& draws, int n, ZqGeneratedPhoton* photons) const;

  ZqPhysicsOrderedFreeVector::EnergyCursor fSpectrum; // the inverse of the integral
  CLHEP::Hep3Vector fStart;                           // mm
  CLHEP::Hep3Vector fChord;                           // mm
  double fStartTime;                                  // ns
  double fLength;                                     // mm
  double fMeanSpeed;                                  // mm/ns
  bool fNeutral;
  double fIntegralMax;
  double fRise;  // ns
  double fDecay; // ns
  double fLastIntegralValue = 0.0;
};
