// A transition-radiation model: turns the record of a particle's passage
// through a radiator region (the materials crossed in order, the path length
// in each, the surface normal or direction at the start of each, and where the
// passage began) into radiation. Users implement it; ZqVTransitionRadiation
// collects the record and calls the model when the passage ends.
//
// Threads: one model serves the process instances of every thread (see
// ZqVTransitionRadiation), which may call it at the same time: a model keeps
// no state between calls, or guards it, and draws its random numbers through
// ZqFlatRandom (each thread's own engine).
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

#include <vector>

class ZqMaterial;
class ZqParticleChange;
class ZqTrack;

class ZqVTRModel {
public:
  virtual ~ZqVTRModel() = default;

  // Puts the radiation, if any, into the change, which the process returns to
  // the host. The lists are cleared after the call: copy what must be kept.
  virtual void ProduceFromSegments(ZqParticleChange& change,
                                   const std::vector<const ZqMaterial*>& materials,
                                   const std::vector<double>& lengths,
                                   const std::vector<CLHEP::Hep3Vector>& normals,
                                   const CLHEP::Hep3Vector& startPosition,
                                   const ZqTrack& track) = 0;
  // Prints what the model does.
  virtual void DescribeModel() const = 0;
};
