// Photon tracks seen as generated photons, and a bit-for-bit comparison of
// two photons, for the tests of regeneration from generation records.
#pragma once

#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline ZqGeneratedPhoton PhotonOf(const ZqTrack& track) {
  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  // The values are matched by position, so their order here must stay energy, direction,
  // polarization, position, time.
  return {particle->GetKineticEnergy(), particle->GetMomentumDirection(),
          particle->GetPolarization(), track.GetPosition(), track.GetGlobalTime()};
}

// Photon i of the result comes from secondary i, an order ExpectSamePhotons depends on because it
// compares by index. Secondaries are not filtered by particle type; with none, the result is
// empty.
inline std::vector<ZqGeneratedPhoton> PhotonsOf(const ZqParticleChange& change) {
  std::vector<ZqGeneratedPhoton> photons;
  for (int i = 0; i < change.GetNumberOfSecondaries(); ++i) {
    photons.push_back(PhotonOf(*change.GetSecondary(i)));
  }
  return photons;
}

// Every quantity equal, bit for bit (== on doubles).
inline void ExpectSamePhotons(const std::vector<ZqGeneratedPhoton>& expected,
                              const std::vector<ZqGeneratedPhoton>& actual,
                              const std::string& what) {
  // A fatal assertion returns from this function, so the loop below cannot index past the end of a
  // shorter actual.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ZqGeneratedPhoton& a = expected[i];
    const ZqGeneratedPhoton& b = actual[i];
    // The first mismatch ends the comparison, so only the lowest differing index is reported. A
    // NaN energy or time fails even when both sides hold it.
    ASSERT_TRUE(a.energy == b.energy && a.direction == b.direction &&
                a.polarization == b.polarization && a.position == b.position && a.time == b.time)
        << what << ": photon " << i << " differs";
  }
}
