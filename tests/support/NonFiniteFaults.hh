// Faults that no process may turn into photons: one quantity of a track or a
// step made not a number or infinite. The tests of each photon-emitting
// process run a set-up that radiates through every fault and expect no
// photon, one NonFinite01 warning per process naming the quantity, and a mean
// free path of DBL_MAX where the fault is visible without a step.
#pragma once

#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"

#include <CLHEP/Vector/ThreeVector.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

struct NonFiniteFault {
  const char* quantity; // as the warning names it
  bool seenWithoutStep; // a track quantity, which mean free paths see
  std::function<void(ZqTrack&, ZqStep&)> apply;
};

inline std::vector<NonFiniteFault> NonFiniteFaults() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"kinetic energy", true,
       [=](ZqTrack& t, ZqStep&) { t.GetDynamicParticle()->SetKineticEnergy(inf); }},
      {"direction", true,
       [=](ZqTrack& t, ZqStep&) {
         t.GetDynamicParticle()->SetMomentumDirection(CLHEP::Hep3Vector(nan, nan, nan));
       }},
      {"position", true,
       [=](ZqTrack& t, ZqStep& s) {
         t.SetPosition(CLHEP::Hep3Vector(0, nan, 0));
         s.GetPostStepPoint()->SetPosition(CLHEP::Hep3Vector(0, nan, 0));
       }},
      {"global time", true, [=](ZqTrack& t, ZqStep&) { t.SetGlobalTime(inf); }},
      {"step length", false, [=](ZqTrack&, ZqStep& s) { s.SetStepLength(inf); }},
      {"pre-step position", false,
       [=](ZqTrack&, ZqStep& s) {
         s.GetPreStepPoint()->SetPosition(CLHEP::Hep3Vector(nan, 0, 0));
       }},
      {"pre-step velocity", false,
       [=](ZqTrack&, ZqStep& s) {
         s.GetPreStepPoint()->SetVelocity(inf); // beta = inf
         s.GetPostStepPoint()->SetVelocity(inf);
       }},
      {"post-step time", false,
       [=](ZqTrack&, ZqStep& s) { s.GetPostStepPoint()->SetGlobalTime(nan); }},
  };
}

// Whether the handler holds exactly one guard warning, naming the quantity.
inline testing::AssertionResult OneGuardWarning(const RecordingExceptionHandler& handler,
                                                const std::string& quantity) {
  if (handler.Count(ZqFiniteGuard::kCode) != 1) {
    return testing::AssertionFailure()
           << handler.Count(ZqFiniteGuard::kCode) << " guard warnings for " << quantity;
  }
  for (const RecordingExceptionHandler::Report& r : handler.Reports()) {
    if (r.code == ZqFiniteGuard::kCode) {
      if (r.severity != JustWarning || r.description.find("The " + quantity + " ") != 0) {
        return testing::AssertionFailure()
               << "warning \"" << r.description << "\" for " << quantity;
      }
    }
  }
  return testing::AssertionSuccess();
}
