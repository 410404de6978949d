// A run of a checked configuration as `zqxrays run` makes it: the set-up, and
// what its events fill: the summary over the histogram axes of the
// configuration (with the photon energies also in the natural unit of every
// process type that has one) and, with read-out layers, their signals as the
// summary's "layers" section. The program and the Python module both run
// configurations through it.
#pragma once

#include "zqxrays/app/DetectorSummary.hh"
#include "zqxrays/app/HistogramAxes.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/RunSummary.hh"
#include "zqxrays/host/ObserverList.hh"

#include <memory>
#include <vector>

class ZqProcessFactory;
class ZqRunObserver;

class ZqConfiguredRun {
public:
  // The run of a configuration (kept by the run), or null with the reason in
  // `error` (a set-up or a histogram axis that cannot be made); nothing has
  // run then.
  static std::unique_ptr<ZqConfiguredRun>
  Build(const ZqRunConfig& config, const ZqProcessFactory& factory, ZqConfigError& error);
  ZqConfiguredRun(const ZqConfiguredRun&) = delete;
  ZqConfiguredRun& operator=(const ZqConfiguredRun&) = delete;

  ZqRunSetup& GetSetup() { return *fSetup; }
  ZqRunSummary& GetSummary() { return fSummary; }
  // What the events feed: the summary and the read-out layers' signals.
  ZqRunObserver& GetRecorders() { return fRecorders; }
  // Feeds the events to this observer too (not owned; photon records, say).
  void AddRecorder(ZqRunObserver* recorder) { fRecorders.Add(recorder); }

  // Runs the configuration's events from its seed into the recorders. An
  // observer given here receives every call instead and must pass each on to
  // GetRecorders(), as a progress bar does.
  void Run(ZqRunObserver* observer = nullptr);

private:
  ZqConfiguredRun(const ZqRunConfig& config, std::unique_ptr<ZqRunSetup> setup,
                  const std::vector<ZqHistogramAxes>& axes);

  ZqRunConfig fConfig; // the energy scales read it during the run
  std::unique_ptr<ZqRunSetup> fSetup;
  ZqDetectorSummary fDetector;
  ZqRunSummary fSummary;
  ZqObserverList fRecorders;
};
