// The tables of one XTR radiator of a run configuration, built without
// tracking anything: per Lorentz-factor bin of the process, the mean number of
// XTR photons per crossing of the radiator and its photon-energy spectrum.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class ZqRunSetup;
class ZqVXTRenergyLoss;
struct ZqRunConfig;

struct ZqXTRTableReportOptions {
  std::string config;    // the run configuration (JSON)
  std::string process;   // the radiator's process name; may be empty with one radiator
  std::string output;    // folder for "xtr-yield.csv", "xtr-spectrum.csv", "xtr-tables.json"
  bool progress = false; // a bar of the table build on the error stream
};

// Builds the set-up, then the radiator's tables for the gun's particle, writes
// the three files and a one-line summary per tenth bin to `out` (with
// `progress`, a bar of the build on `err`). Returns the
// program's exit status: 0 done, 1 the output could not be written, 2 a bad
// configuration or no such radiator (reasons on `err`, nothing written).
int ZqWriteXTRTableReport(const ZqXTRTableReportOptions& options, std::ostream& out,
                          std::ostream& err);

// One Lorentz-factor bin of a radiator's energy table: the photons per
// crossing in each photon-energy interval [E_j, E_j+1] of the cumulative
// table, and their total.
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
// Builds the radiator's tables for the configuration's gun particle.
void ZqBuildXTRTables(const ZqRunConfig& config, ZqVXTRenergyLoss& radiator);
// The bins of a radiator whose tables are built, in the order of the table.
std::vector<ZqXTRTableBin> ZqReadXTRTableBins(const ZqVXTRenergyLoss& radiator);
