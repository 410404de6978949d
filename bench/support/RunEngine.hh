// The engine of a seeded run, for the speed figures' yardstick
// (DrawYardstick.hh): a scope in which the calling thread draws from an engine
// of the kind the run's events draw from, and the engine a run's steps are
// seen to draw from, to compare the two.
#pragma once

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/EventEngine.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"

#include <CLHEP/Random/RandomEngine.h>

#include <string>
#include <typeinfo>

// The calling thread draws from an engine of the kind a seeded run's events
// draw from, at the start of an event's stream, while the object lives; the
// thread's previous engine is restored afterwards.
class ZqRunEngineScope {
public:
  ZqRunEngineScope() {
    fEvent.StartEvent(2024, 0);
    fPrevious = ZqSetThreadEngine(&fEvent.GetEngine());
  }
  ~ZqRunEngineScope() { ZqSetThreadEngine(fPrevious); }
  ZqRunEngineScope(const ZqRunEngineScope&) = delete;
  ZqRunEngineScope& operator=(const ZqRunEngineScope&) = delete;

  const CLHEP::HepRandomEngine& GetEngine() { return fEvent.GetEngine(); }

private:
  ZqEventEngine fEvent;
  CLHEP::HepRandomEngine* fPrevious = nullptr;
};

// The type and name of the engine that the steps of a seeded run draw from:
// one event of a gamma crossing a box of air, seen from its step.
struct ZqRunEngineSeen : ZqRunObserver {
  void UserSteppingAction(const ZqTrack&, const ZqStep&) override {
    type = &typeid(ZqThreadEngine());
    name = ZqThreadEngine().name();
  }
  const std::type_info* type = nullptr;
  std::string name;
};

inline ZqRunEngineSeen ZqSeeRunEngine() {
  const ZqLayeredDetector detector(ZqMaterial::BuildNist("Air, Dry (near sea level)"), 10, 10, 10);
  ZqRunManager run;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.GetParticleGun().particle = ZqGamma::Definition();
  run.GetParticleGun().kineticEnergy = 1.0;
  run.SetSeed(1);
  ZqRunEngineSeen seen;
  run.SetObserver(&seen);
  run.BeamOn(1);
  return seen;
}
