// A generation record of optical photons as the run reports it: the record
// a process handed over in genstep mode instead of photon tracks, with where
// and by what it was made.
#pragma once

#include "zqxrays/binding/process/OpticalGenstep.hh"
#include "zqxrays/binding/support/Types.hh"

class ZqVPhysicalVolume;

struct ZqRecordedGenstep {
  int eventID = 0;
  ZqString creatorProcess;                   // name of the process that made it
  const ZqVPhysicalVolume* volume = nullptr; // of the creating step (null outside any)
  int stepNumber = 0;                        // of the parent's track, from 1
  ZqOpticalGenstep genstep;
};
