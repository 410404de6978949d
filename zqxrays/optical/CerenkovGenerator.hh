// Makes the Cerenkov photons of one generation record, one per call: the
// second half of ZqCerenkov::PostStepDoIt, which the DoIt itself uses, so
// that photons made at once and photons regenerated from a record agree by
// construction.
//
// Per photon, from the engine given to each call and in this order: the
// energy flat in the "RINDEX" range and its angle cos(theta) = 1 / (beta n),
// accepted with the Frank-Tamm weight sin^2(theta) (two numbers per try); the
// azimuth around the step's chord (one); the emission point along the chord,
// accepted with the photon yield falling or rising linearly from the pre-step
// to the post-step point (two per try). The polarisation lies in the plane of
// the photon and the chord; the time is the parent's at that point, at the
// mean of its two speeds.
//
// A generator holds no shared mutable state: one per step, on any thread.
#pragma once

#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/OpticalGenstep.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"

class ZqPhysicsOrderedFreeVector;

class ZqCerenkovGenerator {
public:
  // A record of a Cerenkov step of the material whose "RINDEX" this is (not
  // owned; it must outlive the generator and have points). The energy range
  // and the largest index come from the vector, so that a record read back
  // from a file with its energies in eV gives the same photons.
  ZqCerenkovGenerator(const ZqOpticalGenstep& genstep, const ZqPhysicsOrderedFreeVector& rindex);

  // For Engine CLHEP::HepRandomEngine, and ZqMersenneTwister, whose draws are inline.
  template <class Engine> ZqGeneratedPhoton operator()(Engine& engine) const;
  // The photons of `count` calls, each handed to emit(photon) in turn: the
  // same numbers drawn in the same order, but the numbers of a few dozen
  // photons first, then their arithmetic (square root, sine and cosine,
  // turns into the chord's frame, time and point) in a loop whose photons do
  // not wait for each other.
  template <class Engine, class Emit> void Generate(Engine& engine, int count, Emit&& emit) const {
    Draws draws;
    ZqGeneratedPhoton photons[kChunk];
    for (int first = 0; first < count; first += kChunk) {
      const int n = count - first < kChunk ? count - first : kChunk;
      Draw(engine, n, draws);
      Photons(draws, n, photons);
      for (int i = 0; i < n; ++i) {
        emit(photons[i]);
      }
    }
  }

private:
  static constexpr int kChunk = 32;
  // What the numbers of up to kChunk photons decide: energy and angle, the
  // azimuth (in turns), the point along the chord (as a fraction and a
  // length, mm); then the azimuth's sine and cosine and the time (ns).
  struct Draws {
    double energy[kChunk];
    double cosTheta[kChunk];
    double sin2Theta[kChunk];
    double turn[kChunk];
    double fraction[kChunk];
    double delta[kChunk];
    double sinPhi[kChunk];
    double cosPhi[kChunk];
    double time[kChunk];
  };
  // The numbers of n photons, in order.
  template <class Engine> void Draw(Engine& engine, int n, Draws& draws) const;
  // The photons of those numbers.
  void Photons(Draws& draws, int n, ZqGeneratedPhoton* photons) const;

  const ZqPhysicsOrderedFreeVector& fRindex;
  ZqPhysicsVector::Cursor fIndex;    // n(E) of fRindex without a search per try
  CLHEP::Hep3Vector fStart;          // mm
  CLHEP::Hep3Vector fChord;          // mm, from the pre-step to the post-step point
  CLHEP::Hep3Vector fChordDirection; // unit; zero for a step of no length
  double fStartTime;                 // ns
  double fLength;                    // mm
  double fMinEnergy;                 // MeV
  double fEnergySpan;                // MeV
  double fInverseBeta;
  double fMaxSin2;   // sin^2(theta) at the largest index: the envelope
  double fPreYield;  // photons per mm at the pre-step point
  double fPostYield; // and at the post-step point
  double fMaxYield;
  double fSureYield; // below the yield computed anywhere on the chord
  double fMeanSpeed; // mm/ns
};
