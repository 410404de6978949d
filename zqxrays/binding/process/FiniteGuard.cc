#include "zqxrays/binding/process/FiniteGuard.hh"

#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <cmath>
#include <string>

namespace {
bool Finite(const CLHEP::Hep3Vector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The caller supplies the names, so one test serves both ends of a step; null means that all three
// values are finite.
const char* FirstNonFiniteOf(const ZqStepPoint& point, const char* position, const char* time,
                             const char* velocity) {
  if (!Finite(point.GetPosition())) {
    return position;
  }
  if (!std::isfinite(point.GetGlobalTime())) {
    return time;
  }
  return std::isfinite(point.GetVelocity()) ? nullptr : velocity;
}
} // namespace

const char* ZqFiniteGuard::FirstNonFinite(const ZqTrack& track, const ZqStep* step) {
  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  if (!std::isfinite(particle->GetKineticEnergy())) {
    return "kinetic energy";
  }
  if (!Finite(particle->GetMomentumDirection())) {
    return "direction";
  }
  if (!Finite(track.GetPosition())) {
    return "position";
  }
  if (!std::isfinite(track.GetGlobalTime())) {
    return "global time";
  }
  // Without a step the track's own values decide alone.
  if (step == nullptr) {
    return nullptr;
  }
  if (!std::isfinite(step->GetStepLength())) {
    return "step length";
  }
  if (const char* pre = FirstNonFiniteOf(*step->GetPreStepPoint(), "pre-step position",
                                         "pre-step time", "pre-step velocity")) {
    return pre;
  }
  return FirstNonFiniteOf(*step->GetPostStepPoint(), "post-step position", "post-step time",
                          "post-step velocity");
}

bool ZqFiniteGuard::Admits(const ZqTrack& track, const ZqStep* step) const {
  const char* what = FirstNonFinite(track, step);
  // Refuse returns false, so the expression is true only for a null name, and the report is
  // reached only on failure.
  return what == nullptr || Refuse(what);
}

bool ZqFiniteGuard::Admits(const char* what, double value) const {
  return std::isfinite(value) || Refuse(what);
}

bool ZqFiniteGuard::Admits(const char* what, const CLHEP::Hep3Vector& value) const {
  return Finite(value) || Refuse(what);
}

bool ZqFiniteGuard::Admits(const char* origin, ZqReportOnce& record, const ZqTrack& track,
                           const ZqStep* step) {
  const char* what = FirstNonFinite(track, step);
  if (what == nullptr) {
    return true;
  }
  if (record.First(kCode)) {
    Report(origin, what);
  }
  return false;
}

bool ZqFiniteGuard::Refuse(const char* what) const {
  if (fReport.First()) {
    Report(fOrigin, what);
  }
  return false;
}

void ZqFiniteGuard::Report(const char* origin, const char* what) {
  ZqException(origin, kCode, JustWarning,
              std::string("The ") + what +
                  " is not finite: no photon is made wherever this happens (reported once).");
}
