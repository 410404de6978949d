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

#include "zqxrays/binding/process/OpticalGenstep.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"
#include "zqxrays/binding/process/GeneratedPhoton.hh"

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

private:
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
  double fMeanSpeed; // mm/ns
};
