// Statistics of a run per photon-creating process: photons per event (mean and
// standard deviation over all events), the photon energy range and sum, and
// histograms of the photon energy, of the emission angle (between the photon
// and the chord of the parent's step) and of the emission time (global time, ns, the
// primary starting at 0), each over fixed axes given per process. Written as
// "summary.json" and, per process, "<name>_energy.csv", "<name>_angle.csv" and
// "<name>_time.csv", the name reduced to [A-Za-z0-9_-].
//
// The statistics are integer counts, sums of counts and of their squares, and
// histogram counts, so the summaries of consecutive ranges of events merge
// exactly: merged in event order (Merge), they give byte for byte the files
// of one summary of all the events. A summary is used by one thread at a time.
#pragma once

#include "zqxrays/app/config/HistogramAxes.hh"
#include "zqxrays/app/output/CosineBinning.hh"
#include "zqxrays/app/output/Histogram1D.hh"
#include "zqxrays/app/output/SummarySection.hh"
#include "zqxrays/host/RunObserver.hh"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class ZqRunSummary : public ZqRunObserver {
public:
  // The processes reported even when they make no photon, in this order, with
  // the axes of their histograms; photons of other creators are added after
  // them as they come, over `otherAxes`. The names are those of the run
  // manager's processes in the order they were added: a photon's creatorIndex
  // picks its process without a look-up by name (see ZqRecordedSecondary,
  // whose direction and parentStepDirection are unit vectors or zero).
  ZqRunSummary(const std::vector<std::string>& processNames,
               const std::vector<ZqHistogramAxes>& processAxes, const ZqHistogramAxes& otherAxes);

  // Histograms the photon energies of a process also in a unit of its own
  // ("<name>_energy_scaled.csv"): the energy divided by scale(photon), over the
  // process's energy_scaled axis (which it must have).
  void SetEnergyScale(const std::string& processName, const std::string& unitName,
                      std::function<double(const ZqRecordedSecondary&)> scale);

  // Adds another part of the result (not owned) under `key` of summary.json,
  // with its files and console lines.
  void AddSection(const std::string& key, ZqSummarySection* section);
  // Adds a member to summary.json: the run's provenance ("provenance"), the
  // photon records ("photon_records"), ...
  void AddEntry(const std::string& key, nlohmann::json value);
  // Adds a member to summary.json of what the set-up built from the
  // configuration (the layers' stack mixtures), with its lines for the
  // console (each ending in a line end). Unlike AddEntry's members, it is part
  // of the state, so that a summary rebuilt from it keeps it.
  void AddSetUpEntry(const std::string& key, nlohmann::json value, std::string lines);

  void BeginEvent(int eventID) override;
  void RecordSecondary(const ZqRecordedSecondary& secondary) override;
  // The photons of one DoIt: the same statistics as each to RecordSecondary,
  // with their process and step direction found once.
  void RecordPhotons(const ZqRecordedPhotons& photons) override;
  // Counts the photons of a generation record (made in place of photon
  // tracks): they add to the process's photons but, never made, to none of
  // its histograms and energies.
  void RecordGenstep(const ZqRecordedGenstep& genstep) override;
  void EndEvent(int eventID) override;

  // Adds the statistics of a summary of the events that follow this one's, of
  // the same processes and axes (a copy of the same summary before any
  // event): the processes it has and this one lacks come after this one's, in
  // its order. Sections are not merged: each merges its own. A sum beyond the
  // range of its integers throws std::overflow_error (naming it), the summary
  // left part merged; histograms of other axes std::invalid_argument.
  void Merge(const ZqRunSummary& later);

  // The statistics as exact numbers, for a summary rebuilt elsewhere
  // (FromState) to merge as this one does: "events", and per process its
  // "name", "photons_total", "photons_squared_sum" (the sum over the events of
  // the squared photon count, a decimal string: it may exceed 64 bits),
  // "energy_min_MeV", "energy_max_MeV", "energy_sum_quanta" (the sum of the
  // photon energies in units of 2^-40 eV, a decimal string),
  // "energy_scale_unit" (empty without a scale) and the histograms "energy", "angle", "time",
  // "energy_scaled" (null without a scale), each with its axis ("bins", "min_<unit>", "max_<unit>",
  // "log") and counts ("underflow", "counts" per bin, "overflow"). Doubles are written with the
  // digits that read back as the same double; "set_up" holds the set-up
  // entries (key, value and lines); sections are not part of it.
  nlohmann::json GetState() const;
  // The summary of a state that GetState() wrote, without sections and with
  // the energy scales named but not applied: it is merged and written, not
  // filled. Every member is read whole and within its range (counts from 0,
  // energies and their sum from 0, valid axes): a ZqStateError names the
  // first that is not, by its path below `path`.
  static ZqRunSummary FromState(const nlohmann::json& state, const std::string& path = "");
  // Whether the statistics can be those of their events: per process every
  // photon track in the energy and the time histogram, none or more in the
  // angle and scaled-energy ones, the energy histogram holding all of
  // photons_total (tracks) or none (photons of generation records or counts),
  // the sum of squared counts within what photons_total over the events
  // allows, the energies within the minimum and maximum. A ZqStateError names
  // the member of the state (below `path`) that is not.
  void CheckConsistency(const std::string& path) const;
  std::vector<std::string> GetProcessNames() const;
  // The first histogram whose axis differs from that of the same histogram of
  // another summary of the same processes, as its path in the state
  // ("processes[0].energy"), or "".
  std::string FindOtherAxis(const ZqRunSummary& other) const;
  // The photons of process i (in the order of GetProcessNames) in all and
  // those made as tracks (in its energy histogram).
  long long GetTotalPhotons(std::size_t process) const;
  long long GetTrackedPhotons(std::size_t process) const;

  int GetNumberOfEvents() const { return fEvents; }
  nlohmann::json ToJson() const;
  // A few lines per process for the console.
  void Print(std::ostream& out) const;
  // The files of the output folder: file name (no folder) and content.
  std::map<std::string, std::string> OutputFiles() const;
  // Writes them as the result folder (see ZqResultFolder): the folder holds
  // either the previous result or all of this one. False with the reason.
  bool Write(const std::string& folder, std::string& error) const;

private:
  struct ProcessStats {
    std::string name;
    long long eventCount = 0; // photons in the current event
    long long total = 0;
    // Squared photon counts of the events: beyond 64 bits already for 1e9
    // events of 1e5 photons, so 128.
    unsigned __int128 sumSquares = 0;
    double minEnergy = 0.0; // MeV
    double maxEnergy = 0.0;
    // Photon energies in units of 2^-40 eV, each rounded to one: an integer
    // sum, the same in any order (2^87 eV before it overflows).
    __int128 energySum = 0;
    ZqHistogram1D energy;
    ZqHistogram1D angle;
    ZqHistogram1D time;
    std::optional<ZqHistogram1D> scaledEnergy;
    std::string scaleName; // empty without a scale
    std::function<double(const ZqRecordedSecondary&)> scale;
    ZqCosineBinning angleBinning; // fills `angle` from cosines
  };

  ProcessStats& Stats(const std::string& name);
  // The statistics of the photon's process.
  ProcessStats& StatsOf(const ZqRecordedSecondary& secondary);
  // The energy range and sum of the photons being counted.
  struct EnergyTally {
    double min;
    double max;
    __int128 sum;
  };
  // Starts counting `photons` photons, the first of this energy (MeV).
  static EnergyTally StartTally(ProcessStats& stats, double energy, long long photons);
  // Counts one photon of those: energy (MeV), time (ns), direction and, when
  // hasAngle, the angle to the unit step direction.
  static void AddPhoton(ProcessStats& stats, EnergyTally& tally, double energy, double time,
                        const CLHEP::Hep3Vector& direction, const CLHEP::Hep3Vector& stepDirection,
                        bool hasAngle);
  static void EndTally(ProcessStats& stats, const EnergyTally& tally);
  ProcessStats& Add(const std::string& name, const ZqHistogramAxes& axes);
  double Mean(const ProcessStats& stats) const;
  double Rms(const ProcessStats& stats) const;

  ZqHistogramAxes fOtherAxes;
  std::vector<ProcessStats> fStats;
  std::map<std::string, std::size_t> fIndex;
  int fListed = 0; // the processes given first: fStats[creatorIndex]
  nlohmann::json fEntries = nlohmann::json::object();
  nlohmann::json fSetUp = nlohmann::json::array(); // {"key", "value", "lines"} each
  std::vector<std::pair<std::string, ZqSummarySection*>> fSections;
  int fEvents = 0;
};
