#include "zqxrays/app/output/DetectorSummary.hh"

#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/output/StateReader.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> Columns(const std::vector<std::string>& sensitive,
                                 const std::vector<std::string>& photodetectors,
                                 const std::vector<std::string>& readout) {
  std::vector<std::string> columns = {"event"};
  for (const std::string& name : sensitive) {
    for (const char* suffix :
         {"_ionisation_MeV", "_photons_MeV", "_deposit_MeV", "_xtr_absorbed"}) {
      columns.push_back(ZqSanitizedName(name) + suffix);
    }
    if (Contains(readout, name)) {
      for (const char* suffix : {"_charge_electrons", "_charge_keV"}) {
        columns.push_back(ZqSanitizedName(name) + suffix);
      }
    }
  }
  for (const std::string& name : photodetectors) {
    columns.push_back(ZqSanitizedName(name) + "_detected");
  }
  return columns;
}

std::string Csv(ZqHistogram1D& histogram, const std::string& header) {
  std::ostringstream out;
  histogram.WriteCsv(out, header);
  return out.str();
}

std::string LayerFile(const std::string& layer, const std::string& what) {
  return ZqLayerFileName(layer, what);
}

} // namespace

void ZqDetectorSummary::Quantity::Add(double x) {
  sum += x;
  sumSquares += x * x;
  const ZqHistogramAxis& axis = histogram.GetAxis();
  histogram.Fill(axis.log ? std::max(x, axis.min) : x);
}

// The number of events comes from the summary, as a quantity keeps no count of its own. Without
// events the mean is 0, not a NaN.
double ZqDetectorSummary::Quantity::Mean(long long events) const {
  return events > 0 ? sum / events : 0.0;
}

// The spread about the mean, divided by the number of events and not by one less. For the values 1
// and 3 the sums are 4 and 10, the mean is 2 and the result sqrt(10 / 2 - 4) = 1. Rounding can
// bring the difference slightly below zero when the values are nearly equal, hence the bound
// before the root.
double ZqDetectorSummary::Quantity::Rms(long long events) const {
  const double mean = Mean(events);
  return events > 0 ? std::sqrt(std::max(sumSquares / events - mean * mean, 0.0)) : 0.0;
}

ZqDetectorSummary::ZqDetectorSummary(const std::vector<std::string>& sensitive,
                                     const std::vector<std::string>& photodetectors,
                                     double maxDeposit, const std::vector<std::string>& readout)
    : fMaxDeposit(maxDeposit), fTable(Columns(sensitive, photodetectors, readout)) {
  constexpr double kMinDeposit = 1e-6; // MeV
  const double top = std::max(maxDeposit, 1e3 * kMinDeposit);
  const ZqHistogramAxis energy = ZqDefaultAxis(kMinDeposit, top, true);
  const ZqHistogramAxis charge = ZqDefaultAxis(kMinDeposit, 2.0 * top, true);
  const ZqHistogramAxis absorbed{101, -0.5, 100.5, false};
  const ZqHistogramAxis detected{1001, -0.5, 1000.5, false};
  // Charges histogrammed by their energy equivalent, as the deposits.
  for (const std::string& name : sensitive) {
    fSensitive.push_back({name, Quantity(energy), Quantity(energy), Quantity(energy),
                          Quantity(absorbed), Contains(readout, name), Quantity(charge)});
  }
  for (const std::string& name : photodetectors) {
    fPhotodetectors.push_back({name, Quantity(detected)});
  }
}

void ZqDetectorSummary::RecordSignals(const ZqDetectorSignals& signals) {
  std::vector<double> row = {static_cast<double>(fEventID)};
  const auto& sensitive = signals.GetSensitive();
  for (std::size_t i = 0; i < fSensitive.size() && i < sensitive.size(); ++i) {
    const ZqDetectorSignals::Sensitive& layer = sensitive[i];
    const double deposit = layer.ionisation + layer.photons;
    row.insert(row.end(),
               {layer.ionisation, layer.photons, deposit, static_cast<double>(layer.xtrAbsorbed)});
    if (fSensitive[i].readout) {
      row.insert(row.end(), {layer.charge, layer.chargeEnergy * 1e3});
    }
  }
  const auto& photodetectors = signals.GetPhotodetectors();
  for (std::size_t i = 0; i < fPhotodetectors.size() && i < photodetectors.size(); ++i) {
    row.push_back(static_cast<double>(photodetectors[i].detected));
  }
  Record(row);
}

void ZqDetectorSummary::Record(const std::vector<double>& row) {
  ++fEvents;
  std::size_t column = 1;
  for (std::size_t i = 0; i < fSensitive.size() && column + 3 < row.size(); ++i, column += 4) {
    SensitiveStats& stats = fSensitive[i];
    stats.ionisation.Add(row[column]);
    stats.photons.Add(row[column + 1]);
    stats.deposit.Add(row[column + 2]);
    stats.xtrAbsorbed.Add(row[column + 3]);
    if (stats.readout && column + 5 < row.size()) {
      stats.chargeElectrons += row[column + 4];
      stats.chargeSquares += row[column + 4] * row[column + 4];
      const ZqHistogramAxis& axis = stats.charge.histogram.GetAxis();
      stats.charge.histogram.Fill(std::max(row[column + 5] * 1e-3, axis.min));
      column += 2;
    }
  }
  for (std::size_t i = 0; i < fPhotodetectors.size() && column < row.size(); ++i, ++column) {
    fPhotodetectors[i].detected.Add(row[column]);
  }
  fTable.AddRow(row);
}

// Only the table of the later summary is used. Adding its finished sums to these would round
// differently from adding its events one by one.
void ZqDetectorSummary::Merge(const ZqDetectorSummary& later) {
  Replay(later.fTable);
}

void ZqDetectorSummary::Replay(const ZqEventTableCsv& table) {
  // Checked before the first row, so that a table of other columns leaves this summary unchanged.
  if (table.GetColumns() != fTable.GetColumns()) {
    throw std::invalid_argument("ZqDetectorSummary: an event table of other columns");
  }
  for (std::size_t i = 0; i < table.GetNumberOfRows(); ++i) {
    Record(table.GetRow(i));
  }
}

nlohmann::json ZqDetectorSummary::GetState() const {
  std::vector<std::string> sensitive;
  for (const SensitiveStats& stats : fSensitive) {
    sensitive.push_back(stats.name);
  }
  std::vector<std::string> photodetectors;
  for (const PhotodetectorStats& stats : fPhotodetectors) {
    photodetectors.push_back(stats.name);
  }
  std::vector<std::string> readout;
  for (const SensitiveStats& stats : fSensitive) {
    if (stats.readout) {
      readout.push_back(stats.name);
    }
  }
  return {{"sensitive", sensitive},
          {"photodetectors", photodetectors},
          {"readout", readout},
          {"deposit_max_MeV", fMaxDeposit}};
}

ZqDetectorSummary ZqDetectorSummary::FromState(const nlohmann::json& json,
                                               const ZqEventTableCsv& table,
                                               const std::string& path) {
  const ZqStateReader state(json, path);
  const auto names = [&state](const char* key) {
    std::vector<std::string> names;
    if (std::string(key) == "readout" && !state.Value().contains(key)) {
      return names; // none before chamber read-outs
    }
    const ZqStateReader list = state[key];
    for (std::size_t i = 0; i < list.Size(); ++i) {
      names.push_back(list[i].String());
    }
    return names;
  };
  ZqDetectorSummary summary(names("sensitive"), names("photodetectors"),
                            state["deposit_max_MeV"].Number(0.0, ZqRunLimits::kMaxGunEnergy),
                            names("readout"));
  if (table.GetColumns() != summary.fTable.GetColumns()) {
    state.Fail("the event table's columns are not those of these layers");
  }
  summary.Replay(table);
  return summary;
}

// Gives the counts outside the axis next to the file name, so that a reader of the summary sees
// how much the binned range misses.
nlohmann::json ZqDetectorSummary::HistogramEntry(const std::string& file, Quantity& quantity) {
  return {{"file", file},
          {"underflow", quantity.histogram.GetUnderflow()},
          {"overflow", quantity.histogram.GetOverflow()}};
}

nlohmann::json ZqDetectorSummary::ToJson() {
  nlohmann::json sensitive = nlohmann::json::array();
  for (SensitiveStats& stats : fSensitive) {
    nlohmann::json layer = {
        {"name", stats.name},
        {"ionisation_per_event_mean_MeV", stats.ionisation.Mean(fEvents)},
        {"photons_per_event_mean_MeV", stats.photons.Mean(fEvents)},
        {"deposit_per_event_mean_MeV", stats.deposit.Mean(fEvents)},
        {"deposit_per_event_rms_MeV", stats.deposit.Rms(fEvents)},
        {"xtr_absorbed_per_event_mean", stats.xtrAbsorbed.Mean(fEvents)},
        {"deposit_histogram", HistogramEntry(LayerFile(stats.name, "deposit"), stats.deposit)},
        {"xtr_absorbed_histogram",
         HistogramEntry(LayerFile(stats.name, "xtr_absorbed"), stats.xtrAbsorbed)}};
    if (stats.readout) {
      const double mean = fEvents > 0 ? stats.chargeElectrons / fEvents : 0.0;
      layer["charge_per_event_mean_electrons"] = mean;
      layer["charge_per_event_rms_electrons"] =
          fEvents > 0 ? std::sqrt(std::max(stats.chargeSquares / fEvents - mean * mean, 0.0)) : 0.0;
      layer["charge_histogram"] = HistogramEntry(LayerFile(stats.name, "charge"), stats.charge);
    }
    sensitive.push_back(layer);
  }
  nlohmann::json photodetectors = nlohmann::json::array();
  for (PhotodetectorStats& stats : fPhotodetectors) {
    photodetectors.push_back({{"name", stats.name},
                              {"detected_per_event_mean", stats.detected.Mean(fEvents)},
                              {"detected_per_event_rms", stats.detected.Rms(fEvents)},
                              {"detected_histogram",
                               HistogramEntry(LayerFile(stats.name, "detected"), stats.detected)}});
  }
  return {{"events", fEvents},
          {"event_table", "events.csv"},
          {"sensitive", sensitive},
          {"photodetectors", photodetectors}};
}

std::map<std::string, std::string> ZqDetectorSummary::OutputFiles() {
  std::map<std::string, std::string> files;
  files["events.csv"] = fTable.Content();
  for (SensitiveStats& stats : fSensitive) {
    files[LayerFile(stats.name, "deposit")] =
        Csv(stats.deposit.histogram, "deposit_low_MeV,deposit_high_MeV,count");
    files[LayerFile(stats.name, "xtr_absorbed")] =
        Csv(stats.xtrAbsorbed.histogram, "absorbed_low,absorbed_high,count");
    if (stats.readout) {
      files[LayerFile(stats.name, "charge")] =
          Csv(stats.charge.histogram, "charge_low_MeV,charge_high_MeV,count");
    }
  }
  for (PhotodetectorStats& stats : fPhotodetectors) {
    files[LayerFile(stats.name, "detected")] =
        Csv(stats.detected.histogram, "detected_low,detected_high,count");
  }
  return files;
}

// Energies are kept in MeV and printed in keV, hence the factors 1e3.
void ZqDetectorSummary::Print(std::ostream& out) {
  for (const SensitiveStats& stats : fSensitive) {
    out << "Layer " << stats.name << ": deposit per event " << stats.deposit.Mean(fEvents) * 1e3
        << " keV (ionisation " << stats.ionisation.Mean(fEvents) * 1e3 << ", photons "
        << stats.photons.Mean(fEvents) * 1e3 << "), XTR photons absorbed "
        << stats.xtrAbsorbed.Mean(fEvents) << '\n';
  }
  for (const PhotodetectorStats& stats : fPhotodetectors) {
    out << "Photodetector " << stats.name << ": photons detected per event "
        << stats.detected.Mean(fEvents) << '\n';
  }
}
