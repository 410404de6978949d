// The tables of one XTR radiator of a run configuration, built without
// tracking anything: per Lorentz-factor bin of the process, the mean number of
// XTR photons per crossing of the radiator and its photon-energy spectrum.
// With `reference`, also the yield of the exact periodic-stack amplitude
// (ZqPeriodicStackYield) of the radiator's plates and gaps at every seventh
// Lorentz factor, beside the yields of every regular radiator kind built on
// the same stack, with each kind's deviation from it.
#pragma once

#include <ostream>
#include <string>

struct ZqXTRTableReportOptions {
  std::string config;     // the run configuration (JSON)
  std::string process;    // the radiator's process name; may be empty with one radiator
  std::string output;     // folder for "xtr-yield.csv", "xtr-spectrum.csv", "xtr-tables.json"
  bool reference = false; // also "xtr-reference.csv" and the deviations on `out`
};

// Builds the set-up, then the radiator's tables for the gun's particle, writes
// the three files and a one-line summary per tenth bin to `out`. Returns the
// program's exit status: 0 done, 1 the output could not be written, 2 a bad
// configuration or no such radiator (reasons on `err`, nothing written).
int ZqWriteXTRTableReport(const ZqXTRTableReportOptions& options, std::ostream& out,
                          std::ostream& err);
