// The generation record ("genstep") of the optical photons of one step: what a
// generator needs to make them, one by one, later and possibly elsewhere (a
// ray tracer on CPU or GPU). The Cerenkov and scintillation processes make
// one record per step that emits (per emission component for scintillation)
// and either make the photons from it at once or, in genstep mode, hand the
// record to the host in their particle change instead of photon tracks.
//
// Plain data, in internal units. The photons of a record come from the
// random stream started by its seed (see ZqStreamSeed and
// ZqEventEngine::StartStream) whenever the process was asked for streams of
// their own per step, which genstep mode always does; otherwise they are
// drawn from the thread's engine right after the step's photon count, and the
// seed is 0.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

#include <cstddef>
#include <cstdint>

enum class ZqOpticalGenstepProcess : int { Cerenkov = 1, Scintillation = 2 };

struct ZqOpticalGenstep {
  ZqOpticalGenstepProcess process = ZqOpticalGenstepProcess::Cerenkov;
  std::size_t materialIndex = 0;      // in the host's material table
  int parentID = 0;                   // track ID of the emitting particle
  double charge = 0.0;                // of the emitting particle, in positron charges
  CLHEP::Hep3Vector preStepPosition;  // mm
  CLHEP::Hep3Vector postStepPosition; // mm
  double preStepTime = 0.0;           // ns, global
  double postStepTime = 0.0;          // ns, global
  double preStepSpeed = 0.0;          // mm/ns
  double postStepSpeed = 0.0;         // mm/ns
  double stepLength = 0.0;            // mm, the path (longer than the chord in a field)
  double meanNumberOfPhotons = 0.0;   // of the step (both components for scintillation)
  int numberOfPhotons = 0;            // drawn, of this record
  // Photon energies the generator samples within (MeV): the "RINDEX" energies
  // for Cerenkov, the component's spectrum for scintillation.
  double minEnergy = 0.0;
  double maxEnergy = 0.0;
  // Cerenkov: the refractive index at those two energies, and the photons
  // per mm at the two ends of the step (the weights of the emission point).
  double minIndex = 0.0;
  double maxIndex = 0.0;
  double preStepYield = 0.0;  // per mm
  double postStepYield = 0.0; // per mm
  // Scintillation: the component (1 fast, 2 slow; 0 for Cerenkov) and its
  // rise and decay times (ns).
  int component = 0;
  double riseTime = 0.0;
  double decayTime = 0.0;
  std::uint64_t seed = 0; // of the step's photon stream
};
