// The photon loop of the optical processes: `count` photons of a generator
// (ZqCerenkovGenerator, ZqScintillationGenerator) added to the particle
// change, drawn from `engine` (inline when it is the run's
// ZqMersenneTwister), as photon records when the host asks for them
// (ZqVProcess::SetPhotonRecords), as optical-photon tracks at the step's
// touchable, of parent `parentID`, otherwise. `made(generate, photon)` is
// called after each photon (the verbose lines). The generator's Generate
// draws and makes them.
#pragma once

#include "zqxrays/binding/geometry/TouchableHandle.hh"
#include "zqxrays/binding/numerics/MersenneTwister.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"

template <class Generator, class Made>
void ZqEmitPhotons(Generator& generate, int count, CLHEP::HepRandomEngine& engine, bool records,
                   ZqParticleChange& change, const ZqTouchableHandle& touchable, int parentID,
                   Made&& made) {
  ZqWithEngine(engine, [&](auto& draws) {
    if (records) {
      generate.Generate(draws, count, [&](const ZqGeneratedPhoton& photon) {
        made(generate, photon);
        change.AddPhoton(photon);
      });
      return;
    }
    const ZqParticleDefinition* opticalPhoton = ZqOpticalPhoton::OpticalPhoton();
    generate.Generate(draws, count, [&](const ZqGeneratedPhoton& photon) {
      made(generate, photon);
      auto* particle = new ZqDynamicParticle(opticalPhoton, ZqDynamicParticle::UnitDirection(),
                                             photon.direction, photon.energy, photon.polarization);
      auto* secondary = new ZqTrack(particle, photon.time, photon.position);
      secondary->SetTouchableHandle(touchable);
      secondary->SetParentID(parentID);
      change.AddSecondary(secondary);
    });
  });
}
