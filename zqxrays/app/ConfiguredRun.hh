// A run of a checked configuration as `zqxrays run` makes it: the set-up, and
// what its events fill: the summary over the histogram axes of the
// configuration (with the photon energies also in the natural unit of every
// process type that has one) and, with read-out layers, their signals as the
// summary's "layers" section. The program and the Python module both run
// configurations through it, on one thread or on several with the same result.
#pragma once

#include "zqxrays/app/RunResults.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/HistogramAxes.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/output/DetectorSummary.hh"
#include "zqxrays/app/output/RunSummary.hh"
#include "zqxrays/host/ObserverList.hh"

#include <memory>
#include <optional>
#include <string>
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

  // The configuration as run.
  const ZqRunConfig& GetConfig() const { return fConfig; }
  ZqRunSetup& GetSetup() { return *fSetup; }
  ZqRunSummary& GetSummary() { return fResults->GetSummary(); }
  // What the events feed: the summary and the read-out layers' signals.
  ZqRunObserver& GetRecorders() { return fRecorders; }
  // Feeds the events to this observer too (not owned; photon records, say).
  // On several threads it receives the events in order, from one thread at a
  // time, but no steps.
  void AddRecorder(ZqRunObserver* recorder);

  // Runs the configuration's events from its seed into the recorders, on the
  // calling thread. An observer given here receives every call instead and
  // must pass each on to GetRecorders().
  void Run(ZqRunObserver* observer = nullptr);
  // Runs them on `threads` threads (ZqRunSetup::RunRange), the blocks of
  // events merged into the recorders in event order: the same result as on
  // one thread. eventDone (if set) is called after every event, possibly from
  // several threads at once. False, with the reason, when the processes
  // cannot run on several threads.
  bool Run(int threads, const ZqThreadedRun::EventDone& eventDone, std::string& error);
  // The same for the events [first, first + count) of the run, each drawn as
  // in the run of all its events.
  bool RunRange(int first, int count, int threads, const ZqThreadedRun::EventDone& eventDone,
                std::string& error);
  // The recorders' results, handed over: the run records nothing afterwards.
  std::unique_ptr<ZqRunResults> TakeResults() { return std::move(fResults); }

private:
  ZqConfiguredRun(const ZqRunConfig& config, std::unique_ptr<ZqRunSetup> setup,
                  const std::vector<ZqHistogramAxes>& axes);

  ZqRunConfig fConfig; // the energy scales read it during the run
  std::unique_ptr<ZqRunSetup> fSetup;
  // Before any event: the prototypes of every block's results.
  std::optional<ZqDetectorSummary> fDetector;        // with read-out layers only
  std::optional<ZqOpticalTransportSummary> fOptical; // with optical transport only
  ZqRunSummary fSummary;
  std::unique_ptr<ZqRunResults> fResults; // the summaries
  ZqObserverList fAdded;                  // the recorders added
  bool fHasAdded = false;
  ZqObserverList fRecorders; // both
};
