// An optical photon detected by a photodetector layer: where and when it
// reached the layer, its energy and its parent track.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

struct ZqRecordedHit {
  int eventID = 0;
  int photodetector = 0;      // the layer's place among the photodetector layers of the run
  CLHEP::Hep3Vector position; // mm, on the layer's face
  double time = 0.0;          // ns, global
  double energy = 0.0;        // MeV
  int parentID = 0;           // the track that made the photon
};
