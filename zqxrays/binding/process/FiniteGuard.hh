// Keeps numbers that are not finite out of a process. Each photon-emitting
// process holds one guard and asks it, at the start of every DoIt and mean
// free path, whether the track (and the step) it is given is finite: the
// particle's kinetic energy and direction, the track's position and time and,
// for a step, its length and both points' positions, times and velocities.
// A process also asks it about a quantity it derived (a field, a photon
// energy) before the quantity leaves the process. The first refusal is
// reported as a warning (code "NonFinite01") naming the quantity; the process
// then emits nothing (its mean free path is DBL_MAX).
//
// Threads: a copy shares the record of the report, so the guard of a worker
// instance copied from its master's reports once for all of them; the checks
// themselves keep no state. A process without a guard of its own asks the
// static Admits with the record of its reports made once (ZqVProcess).
#pragma once

#include "zqxrays/binding/support/ReportOnce.hh"

#include <CLHEP/Vector/ThreeVector.h>

class ZqStep;
class ZqTrack;

class ZqFiniteGuard {
public:
  static constexpr const char* kCode = "NonFinite01";

  // origin: the process class that reports, e.g. "ZqCerenkov".
  explicit ZqFiniteGuard(const char* origin) : fOrigin(origin) {}

  // Const, like the lookups that ask it: only the report is remembered.
  bool Admits(const ZqTrack& track, const ZqStep* step = nullptr) const;
  bool Admits(const char* what, double value) const;
  bool Admits(const char* what, const CLHEP::Hep3Vector& value) const;
  // The checks of a track (and step) for `origin`, reported once per `record`.
  static bool Admits(const char* origin, ZqReportOnce& record, const ZqTrack& track,
                     const ZqStep* step = nullptr);

  // The name of the first quantity of the track or step that is not finite,
  // null when all are.
  static const char* FirstNonFinite(const ZqTrack& track, const ZqStep* step);

private:
  bool Refuse(const char* what) const;
  static void Report(const char* origin, const char* what);

  const char* fOrigin;
  mutable ZqReportOnce fReport;
};
