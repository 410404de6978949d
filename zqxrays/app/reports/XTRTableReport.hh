// The tables of one XTR radiator of a run configuration, built without
// tracking anything: per Lorentz-factor bin of the process, the mean number of
// XTR photons per crossing of the radiator by the gun's particle (the tables'
// unit-charge yield times its charge squared, as in tracking) and its
// photon-energy spectrum. With `reference`, also the yield of the exact
// periodic-stack amplitude (ZqPeriodicStackYield) of the radiator's plates and
// gaps at every seventh Lorentz factor, beside the yields of every regular
// radiator kind built on the same stack, with each kind's deviation from it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class ZqRunSetup;
class ZqVXTRenergyLoss;
struct ZqRunConfig;

struct ZqXTRTableReportOptions {
  std::string config;     // the run configuration (JSON)
  std::string process;    // the radiator's process name; may be empty with one radiator
  std::string output;     // folder for xtr-yield.csv, xtr-spectrum.csv, xtr-tables.json, run.json
  bool progress = false;  // a bar of the table build on the error stream
  bool terminal = false;  // which is a terminal: the bar is redrawn in place
  bool verbose = false;   // the library's messages on `out` too, not only in log.txt
  bool reference = false; // also "xtr-reference.csv" and the deviations on `out`
  std::string tableCache; // folder of the tables kept between runs; empty: none
  int tableThreads = 0;   // threads of the table build (0: one per usable CPU)
};

// Builds the set-up, then the radiator's tables for the gun's particle, writes
// the three files, run.json and log.txt (the library's messages meanwhile) as
// one result folder (see ZqResultFolder) and a one-line
// summary per seventh bin to `out` (with `progress`, a bar of the build on
// `err`). Returns the program's exit status: 0 done, 1 the output could not be
// written (the folder keeps its previous content), 2 a bad configuration,
// output folder or no such radiator (reasons on `err`, nothing written).
int ZqWriteXTRTableReport(const ZqXTRTableReportOptions& options, std::ostream& out,
                          std::ostream& err);

// One Lorentz-factor bin of a radiator's energy table: the photons per
// crossing in each photon-energy interval [E_j, E_j+1] of the cumulative
// table, and their total, for the particle's charge.
struct ZqXTRTableBin {
  double gamma;                    // Lorentz factor of the bin
  double photons;                  // per crossing of the whole radiator
  std::vector<double> energies;    // MeV, the table's nodes
  std::vector<double> perInterval; // photons per crossing, one fewer than the nodes
};

// The XTR radiator of a set-up with this process name, or the only one when
// the name is empty; null with the reason (naming the field) in `why`.
ZqVXTRenergyLoss* ZqFindXTRRadiator(const ZqRunSetup& setup, const std::string& process,
                                    std::string& why);
// Builds the radiator's tables for the configuration's gun particle, or takes
// them from the folder of tables kept between runs (empty: none), and reads
// them for its charge.
std::vector<ZqXTRTableBin> ZqBuildXTRTables(const ZqRunConfig& config, ZqVXTRenergyLoss& radiator,
                                            const std::string& tableCache = "");
// The bins of a radiator whose tables are built, in the order of the table,
// for a particle of this charge squared (the tables hold unit charge).
std::vector<ZqXTRTableBin> ZqReadXTRTableBins(const ZqVXTRenergyLoss& radiator,
                                              double chargeSquared);
