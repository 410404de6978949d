// The library's reports while the program works: warnings are printed as the
// default handler prints them; a fatal one ends the program at once with
// status kExitStatus (3), saying where the run was (process and material of
// the set-up's active step, when there is one). The program writes its output
// only after the run, so nothing is written then (what it writes during the
// run, photon records, goes with the cleanup).
//
// Installed for its lifetime; the handler in force before comes back after it.
#pragma once

#include "zqxrays/binding/support/DefaultExceptionHandler.hh"

#include <functional>

class ZqRunSetup;

class ZqFatalReportHandler : public ZqVExceptionHandler {
public:
  static constexpr int kExitStatus = 3;

  // The set-up (may be null) tells where a fatal report was raised.
  explicit ZqFatalReportHandler(const ZqRunSetup* setup = nullptr);
  ~ZqFatalReportHandler() override;
  ZqFatalReportHandler(const ZqFatalReportHandler&) = delete;
  ZqFatalReportHandler& operator=(const ZqFatalReportHandler&) = delete;

  // Called before the program ends on a fatal report: to remove what the
  // run had begun to write (photon records in a temporary folder), say.
  void SetCleanup(std::function<void()> cleanup) { fCleanup = std::move(cleanup); }

  bool Notify(const char* origin, const char* code, ZqExceptionSeverity severity,
              const char* description) override;

private:
  std::function<void()> fCleanup;
  const ZqRunSetup* fSetup;
  ZqVExceptionHandler* fPrevious;
  ZqDefaultExceptionHandler fPrinter;
};
