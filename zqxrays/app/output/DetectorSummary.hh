// The signals of the read-out layers over a run. Per event and sensitive layer
// the energy deposited by ionisation and by absorbed photons (MeV) and the
// number of XTR photons absorbed; per photodetector layer the optical photons
// detected. Written as the per-event table "events.csv" (columns "event",
// then per sensitive layer "<layer>_ionisation_MeV", "<layer>_photons_MeV",
// "<layer>_deposit_MeV" (their sum) and "<layer>_xtr_absorbed", with a
// read-out "<layer>_charge_electrons" and "<layer>_charge_keV" (the charge at
// the mean gain as an energy), per photodetector "<layer>_detected"), as histograms
// "layer_<layer>_deposit.csv", "layer_<layer>_xtr_absorbed.csv" and "layer_<layer>_detected.csv",
// and as the "layers" entry of summary.json with the means and standard deviations over the events.
// Layer names in file and column names are reduced to [A-Za-z0-9_-].
//
// The means and spreads come from floating-point sums over the events, so the
// summaries of consecutive ranges of events merge by replaying the later
// one's events (its rows of the event table) in order: merged in event order
// (Merge), they give byte for byte the files of one summary of all the events.
#pragma once

#include "zqxrays/app/output/EventTableCsv.hh"
#include "zqxrays/app/output/Histogram1D.hh"
#include "zqxrays/app/output/SummarySection.hh"
#include "zqxrays/host/RunObserver.hh"

#include <string>
#include <vector>

class ZqDetectorSummary : public ZqRunObserver, public ZqSummarySection {
public:
  // The layers in the order the run adds them to its signals. The energy
  // histograms are log-spaced from 1 eV to `maxDeposit` (MeV; the gun's
  // kinetic energy bounds every deposit), kLogBinsPerDecade; their first bin
  // also holds what lies below 1 eV (less than one ionisation: nothing
  // deposited, or a read-out's noise about nothing). The charges' energies
  // reach twice `maxDeposit`: the read-out's relative spread, (F + b) / N,
  // is far below 1 for a deposit of some keV or more. The counts have
  // one bin per count, 0 to 100 absorbed XTR photons and 0 to 1000 detected
  // photons.
  // `readout`: the sensitive layers with a chamber read-out.
  ZqDetectorSummary(const std::vector<std::string>& sensitive,
                    const std::vector<std::string>& photodetectors, double maxDeposit,
                    const std::vector<std::string>& readout = {});

  void BeginEvent(int eventID) override { fEventID = eventID; }
  void RecordSignals(const ZqDetectorSignals& signals) override;

  // Adds the events of a summary of the same layers (a copy of the same
  // summary before any event) of the events that follow this one's.
  void Merge(const ZqDetectorSummary& later);

  // What rebuilds this summary besides its event table: the layer names
  // ("sensitive", "photodetectors", "readout") and the top of the energy histograms
  // ("deposit_max_MeV", with the digits that read back as the same double).
  nlohmann::json GetState() const;
  // The summary of a state that GetState() wrote and of the event table of
  // its events (as Content() wrote it and Parse read it back), which are
  // replayed: the statistics are those of the summary that wrote both.
  // A ZqStateError names the member (below `path`) of another form, or the
  // state when the table has other columns.
  static ZqDetectorSummary FromState(const nlohmann::json& state, const ZqEventTableCsv& table,
                                     const std::string& path = "");
  const ZqEventTableCsv& GetTable() const { return fTable; }

  nlohmann::json ToJson() override;
  std::map<std::string, std::string> OutputFiles() override;
  void Print(std::ostream& out) override;

private:
  // A per-event quantity: sums for mean and spread, and its histogram.
  struct Quantity {
    explicit Quantity(const ZqHistogramAxis& axis) : histogram(axis) {}
    void Add(double x);
    double Mean(long long events) const;
    double Rms(long long events) const;
    double sum = 0.0;
    double sumSquares = 0.0;
    ZqHistogram1D histogram;
  };
  struct SensitiveStats {
    std::string name;
    Quantity ionisation, photons, deposit, xtrAbsorbed;
    bool readout;
    Quantity charge;              // histogram of the charge's energy (MeV), with a read-out
    double chargeElectrons = 0.0; // sums of the charge in electrons
    double chargeSquares = 0.0;
  };
  struct PhotodetectorStats {
    std::string name;
    Quantity detected;
  };

  static nlohmann::json HistogramEntry(const std::string& file, Quantity& quantity);
  // Adds one event's row of the table (event, the four values of each
  // sensitive layer and its two charges with a read-out, the count of each
  // photodetector) to the statistics and the table.
  void Record(const std::vector<double>& row);
  // Records every row of a table of the same columns, in order.
  void Replay(const ZqEventTableCsv& table);

  std::vector<SensitiveStats> fSensitive;
  std::vector<PhotodetectorStats> fPhotodetectors;
  double fMaxDeposit; // MeV, as given
  ZqEventTableCsv fTable;
  long long fEvents = 0;
  int fEventID = 0;
};
