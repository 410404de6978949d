// The tables of one XTR radiator of a run configuration, built without
// tracking anything: per Lorentz-factor bin of the process, the mean number of
// XTR photons per crossing of the radiator by the gun's particle (the tables'
// unit-charge yield times its charge squared, as in tracking) and its
// photon-energy spectrum.
#pragma once

#include <ostream>
#include <string>

struct ZqXTRTableReportOptions {
  std::string config;    // the run configuration (JSON)
  std::string process;   // the radiator's process name; may be empty with one radiator
  std::string output;    // folder for xtr-yield.csv, xtr-spectrum.csv, xtr-tables.json, run.json
  bool progress = false; // a bar of the table build on the error stream
};

// Builds the set-up, then the radiator's tables for the gun's particle, writes
// the three files as one result folder (see ZqResultFolder) and a one-line
// summary per seventh bin to `out` (with `progress`, a bar of the build on
// `err`). Returns the program's exit status: 0 done, 1 the output could not be
// written (the folder keeps its previous content), 2 a bad configuration,
// output folder or no such radiator (reasons on `err`, nothing written).
int ZqWriteXTRTableReport(const ZqXTRTableReportOptions& options, std::ostream& out,
                          std::ostream& err);
