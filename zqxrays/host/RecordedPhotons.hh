// The optical photons of one DoIt, made without tracks (photon records) and
// recorded together: what they share in `common` (the event, the type, the
// creating process, its step and the parent; its photon fields are unset)
// and, per photon, its energy, direction, polarisation, position and time.
#pragma once

#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <cstddef>
#include <vector>

struct ZqRecordedPhotons {
  // Photon i as the record of a secondary of its own.
  ZqRecordedSecondary Secondary(std::size_t i) const {
    const ZqGeneratedPhoton& photon = (*photons)[i];
    ZqRecordedSecondary secondary = common;
    secondary.kineticEnergy = photon.energy;
    secondary.direction = photon.direction;
    secondary.polarization = photon.polarization;
    secondary.position = photon.position;
    secondary.time = photon.time;
    return secondary;
  }
  std::size_t Size() const { return photons->size(); }

  ZqRecordedSecondary common;
  const std::vector<ZqGeneratedPhoton>* photons = nullptr; // not owned
};
