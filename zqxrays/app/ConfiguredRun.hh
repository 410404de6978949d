// A run of a checked configuration as `zqxrays run` makes it: the set-up, and
// the summary that its events fill, with the photon energies also in the
// natural unit of every process type that has one. The program and the
// Python module both run configurations through it.
#pragma once

#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/RunSummary.hh"

#include <memory>

class ZqProcessFactory;
class ZqRunObserver;

class ZqConfiguredRun {
public:
  // The run of a configuration (kept by the run), or null with the reason in
  // `error`; nothing has run then.
  static std::unique_ptr<ZqConfiguredRun>
  Build(const ZqRunConfig& config, const ZqProcessFactory& factory, ZqConfigError& error);
  ZqConfiguredRun(const ZqConfiguredRun&) = delete;
  ZqConfiguredRun& operator=(const ZqConfiguredRun&) = delete;

  const ZqRunConfig& GetConfig() const { return fConfig; }
  ZqRunSetup& GetSetup() { return *fSetup; }
  ZqRunSummary& GetSummary() { return fSummary; }

  // Runs the configuration's events from its seed into the summary. An
  // observer given here receives every call instead and must pass each on to
  // GetSummary(), as a progress bar does.
  void Run(ZqRunObserver* observer = nullptr);

private:
  ZqConfiguredRun(const ZqRunConfig& config, std::unique_ptr<ZqRunSetup> setup);

  ZqRunConfig fConfig; // the energy scales read it during the run
  std::unique_ptr<ZqRunSetup> fSetup;
  ZqRunSummary fSummary;
};
