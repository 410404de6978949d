// The signals of the read-out layers over a run. Per event and sensitive layer
// the energy deposited by ionisation and by absorbed photons (MeV) and the
// number of XTR photons absorbed; per photodetector layer the optical photons
// detected. Written as the per-event table "events.csv" (columns "event",
// then per sensitive layer "<layer>_ionisation_MeV", "<layer>_photons_MeV",
// "<layer>_deposit_MeV" (their sum) and "<layer>_xtr_absorbed", per
// photodetector "<layer>_detected"), as histograms "layer_<layer>_deposit.csv",
// "layer_<layer>_xtr_absorbed.csv" and "layer_<layer>_detected.csv", and as the
// "layers" entry of summary.json with the means and standard deviations over
// the events. Layer names in file and column names are reduced to
// [A-Za-z0-9_-].
#pragma once

#include "zqxrays/app/EventTableCsv.hh"
#include "zqxrays/app/Histogram1D.hh"
#include "zqxrays/app/SummarySection.hh"
#include "zqxrays/host/RunObserver.hh"

#include <string>
#include <vector>

class ZqDetectorSummary : public ZqRunObserver, public ZqSummarySection {
public:
  // The layers in the order the run adds them to its signals. The energy
  // histograms are log-spaced from 1 eV to `maxDeposit` (MeV; the gun's
  // kinetic energy bounds every deposit), 20 bins a decade; the counts have
  // one bin per count, 0 to 100 absorbed XTR photons and 0 to 1000 detected
  // photons.
  ZqDetectorSummary(const std::vector<std::string>& sensitive,
                    const std::vector<std::string>& photodetectors, double maxDeposit);

  void BeginEvent(int eventID) override { fEventID = eventID; }
  void RecordSignals(const ZqDetectorSignals& signals) override;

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
  };
  struct PhotodetectorStats {
    std::string name;
    Quantity detected;
  };

  static nlohmann::json HistogramEntry(const std::string& file, Quantity& quantity);

  std::vector<SensitiveStats> fSensitive;
  std::vector<PhotodetectorStats> fPhotodetectors;
  ZqEventTableCsv fTable;
  long long fEvents = 0;
  int fEventID = 0;
};
