#include "zqxrays/app/output/RunSummary.hh"

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/output/ResultFolder.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedGenstep.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

using ZqPhysicalConstants::kElectronVolt;

// The unit of the energy sums (eV): fine enough that rounding each photon to it
// is far below the rounding of the sum printed, coarse enough for 2^87 eV.
constexpr double kEnergyQuantum = 0x1p-40;

// A photon energy (eV) in those units; one that is not finite, or too large
// to be a photon's (beyond 2^80 eV), adds nothing.
__int128 EnergyQuanta(double energy) {
  const double quanta = std::round(energy / kEnergyQuantum);
  if (std::abs(quanta) < 0x1p63) {
    return static_cast<long long>(quanta); // the photons' range, without a 128-bit conversion
  }
  return std::abs(quanta) < 0x1p120 ? static_cast<__int128>(quanta) : 0;
}

std::string Format(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

// A histogram's file, axis (its edges with the unit suffix) and flow counts.
nlohmann::json HistogramJson(const ZqHistogram1D& histogram, const std::string& file,
                             const std::string& unit) {
  const ZqHistogramAxis& axis = histogram.GetAxis();
  return {{"file", file},
          {"bins", axis.bins},
          {"min" + unit, axis.min},
          {"max" + unit, axis.max},
          {"log", axis.log},
          {"underflow", histogram.GetUnderflow()},
          {"overflow", histogram.GetOverflow()}};
}

// A histogram's axis and every count, flows included; the axis edges in
// `unit` (a key suffix such as "_eV").
nlohmann::json HistogramState(const ZqHistogram1D& histogram, const std::string& unit) {
  const ZqHistogramAxis& axis = histogram.GetAxis();
  std::vector<long long> counts;
  for (int bin = 0; bin < axis.bins; ++bin) {
    counts.push_back(histogram.GetCount(bin));
  }
  return {{"bins", axis.bins},
          {"min" + unit, axis.min},
          {"max" + unit, axis.max},
          {"log", axis.log},
          {"underflow", histogram.GetUnderflow()},
          {"counts", counts},
          {"overflow", histogram.GetOverflow()}};
}

// The counts are checked against the bins before any bin is made, so that a
// state claims no more memory than its own counts take.
ZqHistogram1D HistogramFromState(const nlohmann::json& state, const std::string& unit) {
  const auto counts = state.at("counts").get<std::vector<long long>>();
  const int bins = state.at("bins").get<int>();
  if (bins < 1 || counts.size() != static_cast<std::size_t>(bins)) {
    throw std::invalid_argument(std::to_string(counts.size()) + " counts for " +
                                std::to_string(bins) + " bins");
  }
  ZqHistogram1D histogram({bins, state.at("min" + unit).get<double>(),
                           state.at("max" + unit).get<double>(), state.at("log").get<bool>()});
  histogram.AddCount(-1, state.at("underflow").get<long long>());
  for (std::size_t bin = 0; bin < counts.size(); ++bin) {
    histogram.AddCount(static_cast<int>(bin), counts[bin]);
  }
  histogram.AddCount(histogram.GetNumberOfBins(), state.at("overflow").get<long long>());
  return histogram;
}

std::string DecimalText(unsigned __int128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value > 0);
  return digits;
}

// A signed sum as its sign and the decimal digits of its magnitude.
std::string SignedDecimalText(__int128 value) {
  const auto magnitude = value < 0 ? ~static_cast<unsigned __int128>(value) + 1
                                   : static_cast<unsigned __int128>(value);
  return (value < 0 ? "-" : "") + DecimalText(magnitude);
}

unsigned __int128 DecimalValue(const std::string& digits) {
  constexpr auto kMax = ~static_cast<unsigned __int128>(0);
  unsigned __int128 value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<unsigned>(c - '0');
    if (c < '0' || c > '9' || value > (kMax - digit) / 10) {
      throw std::invalid_argument("\"" + digits + "\" is not a 128-bit count");
    }
    value = value * 10 + digit;
  }
  if (digits.empty()) {
    throw std::invalid_argument("an empty count");
  }
  return value;
}

__int128 SignedDecimalValue(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const unsigned __int128 magnitude = DecimalValue(negative ? text.substr(1) : text);
  constexpr auto kLimit = static_cast<unsigned __int128>(1) << 127;
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    throw std::invalid_argument("\"" + text + "\" is not a signed 128-bit sum");
  }
  return negative ? static_cast<__int128>(~magnitude + 1) : static_cast<__int128>(magnitude);
}

} // namespace

ZqRunSummary::ZqRunSummary(const std::vector<std::string>& processNames,
                           const std::vector<ZqHistogramAxes>& processAxes,
                           const ZqHistogramAxes& otherAxes)
    : fOtherAxes(otherAxes) {
  for (std::size_t i = 0; i < processNames.size(); ++i) {
    Add(processNames[i], processAxes.at(i));
  }
  fListed = static_cast<int>(processNames.size());
}

ZqRunSummary::ProcessStats& ZqRunSummary::Add(const std::string& name,
                                              const ZqHistogramAxes& axes) {
  fIndex[name] = fStats.size();
  std::optional<ZqHistogram1D> scaled;
  if (axes.energyScaled) {
    scaled.emplace(*axes.energyScaled);
  }
  fStats.push_back({name,
                    0,
                    0,
                    0,
                    0.0,
                    0.0,
                    0,
                    ZqHistogram1D(axes.energy),
                    ZqHistogram1D(axes.angle),
                    ZqHistogram1D(axes.time),
                    scaled,
                    "",
                    nullptr,
                    {}});
  fStats.back().angleBinning = ZqCosineBinning(fStats.back().angle);
  return fStats.back();
}

ZqRunSummary::ProcessStats& ZqRunSummary::Stats(const std::string& name) {
  const auto it = fIndex.find(name);
  return it != fIndex.end() ? fStats[it->second] : Add(name, fOtherAxes);
}

void ZqRunSummary::SetEnergyScale(const std::string& processName, const std::string& unitName,
                                  std::function<double(const ZqRecordedSecondary&)> scale) {
  ProcessStats& stats = Stats(processName);
  if (!stats.scaledEnergy) {
    throw std::invalid_argument("ZqRunSummary: no energy_scaled axis for " + processName);
  }
  stats.scaleName = unitName;
  stats.scale = std::move(scale);
}

void ZqRunSummary::AddSection(const std::string& key, ZqSummarySection* section) {
  fSections.emplace_back(key, section);
}

void ZqRunSummary::AddEntry(const std::string& key, nlohmann::json value) {
  fEntries[key] = std::move(value);
}

void ZqRunSummary::BeginEvent(int) {
  for (ProcessStats& stats : fStats) {
    stats.eventCount = 0;
  }
}

void ZqRunSummary::RecordGenstep(const ZqRecordedGenstep& genstep) {
  Stats(genstep.creatorProcess).eventCount += genstep.genstep.numberOfPhotons;
}

void ZqRunSummary::RecordSecondary(const ZqRecordedSecondary& secondary) {
  const bool listed = secondary.creatorIndex >= 0 && secondary.creatorIndex < fListed;
  ProcessStats& stats = listed ? fStats[static_cast<std::size_t>(secondary.creatorIndex)]
                               : Stats(secondary.CreatorName());
  const double energy = secondary.kineticEnergy;
  if (stats.total == 0 && stats.eventCount == 0) {
    stats.minEnergy = stats.maxEnergy = energy;
  }
  stats.minEnergy = std::min(stats.minEnergy, energy);
  stats.maxEnergy = std::max(stats.maxEnergy, energy);
  ++stats.eventCount;
  stats.energySum += EnergyQuanta(energy / kElectronVolt);
  stats.energy.Fill(energy / kElectronVolt);
  stats.time.Fill(secondary.time);
  if (stats.scale) {
    const double unit = stats.scale(secondary);
    if (unit > 0.0 && std::isfinite(unit)) {
      stats.scaledEnergy->Fill(energy / unit);
    }
  }
  // A photon of a step of no length has no reference direction: no angle.
  if (secondary.parentStepDirection.mag2() > 0.0) {
    stats.angleBinning.Fill(stats.angle, secondary.direction.dot(secondary.parentStepDirection));
  }
}

void ZqRunSummary::EndEvent(int) {
  ++fEvents;
  for (ProcessStats& stats : fStats) {
    stats.total += stats.eventCount;
    const auto count = static_cast<unsigned __int128>(stats.eventCount);
    stats.sumSquares += count * count;
    stats.eventCount = 0;
  }
}

void ZqRunSummary::Merge(const ZqRunSummary& later) {
  fEvents += later.fEvents;
  for (const ProcessStats& from : later.fStats) {
    const auto it = fIndex.find(from.name);
    if (it == fIndex.end()) {
      fIndex[from.name] = fStats.size();
      fStats.push_back(from);
      continue;
    }
    ProcessStats& into = fStats[it->second];
    if (from.total > 0) {
      into.minEnergy = into.total > 0 ? std::min(into.minEnergy, from.minEnergy) : from.minEnergy;
      into.maxEnergy = into.total > 0 ? std::max(into.maxEnergy, from.maxEnergy) : from.maxEnergy;
    }
    into.total += from.total;
    into.sumSquares += from.sumSquares;
    into.energySum += from.energySum;
    into.energy.Merge(from.energy);
    into.angle.Merge(from.angle);
    into.time.Merge(from.time);
    if (into.scaledEnergy && from.scaledEnergy) {
      into.scaledEnergy->Merge(*from.scaledEnergy);
    }
  }
}

nlohmann::json ZqRunSummary::GetState() const {
  nlohmann::json processes = nlohmann::json::array();
  for (const ProcessStats& stats : fStats) {
    processes.push_back(
        {{"name", stats.name},
         {"photons_total", stats.total},
         {"photons_squared_sum", DecimalText(stats.sumSquares)},
         {"energy_min_MeV", stats.minEnergy},
         {"energy_max_MeV", stats.maxEnergy},
         {"energy_sum_quanta", SignedDecimalText(stats.energySum)},
         {"energy_scale_unit", stats.scaleName},
         {"energy", HistogramState(stats.energy, "_eV")},
         {"angle", HistogramState(stats.angle, "_rad")},
         {"time", HistogramState(stats.time, "_ns")},
         {"energy_scaled",
          stats.scaledEnergy ? HistogramState(*stats.scaledEnergy, "") : nlohmann::json()}});
  }
  return {{"events", fEvents}, {"processes", processes}};
}

ZqRunSummary ZqRunSummary::FromState(const nlohmann::json& state) {
  ZqRunSummary summary({}, {}, ZqHistogramAxes());
  summary.fEvents = state.at("events").get<int>();
  for (const nlohmann::json& process : state.at("processes")) {
    const nlohmann::json& scaled = process.at("energy_scaled");
    std::optional<ZqHistogram1D> scaledEnergy;
    if (!scaled.is_null()) {
      scaledEnergy = HistogramFromState(scaled, "");
    }
    const auto name = process.at("name").get<std::string>();
    if (summary.fIndex.count(name) > 0) {
      throw std::invalid_argument("process \"" + name + "\" given twice");
    }
    summary.fIndex[name] = summary.fStats.size();
    summary.fStats.push_back(
        {name,
         0,
         process.at("photons_total").get<long long>(),
         DecimalValue(process.at("photons_squared_sum").get<std::string>()),
         process.at("energy_min_MeV").get<double>(),
         process.at("energy_max_MeV").get<double>(),
         SignedDecimalValue(process.at("energy_sum_quanta").get<std::string>()),
         HistogramFromState(process.at("energy"), "_eV"),
         HistogramFromState(process.at("angle"), "_rad"),
         HistogramFromState(process.at("time"), "_ns"),
         scaledEnergy,
         process.at("energy_scale_unit").get<std::string>(),
         nullptr,
         {}});
    summary.fStats.back().angleBinning = ZqCosineBinning(summary.fStats.back().angle);
    if (!summary.fStats.back().scaleName.empty() && !scaledEnergy) {
      throw std::invalid_argument("process \"" + name + "\": a scale without its histogram");
    }
  }
  return summary;
}

double ZqRunSummary::Mean(const ProcessStats& stats) const {
  return fEvents > 0 ? static_cast<double>(stats.total) / fEvents : 0.0;
}

double ZqRunSummary::Rms(const ProcessStats& stats) const {
  if (fEvents <= 0) {
    return 0.0;
  }
  const double mean = Mean(stats);
  const double meanSquare = static_cast<double>(stats.sumSquares) / fEvents;
  return std::sqrt(std::max(meanSquare - mean * mean, 0.0));
}

nlohmann::json ZqRunSummary::ToJson() const {
  nlohmann::json processes = nlohmann::json::array();
  for (const ProcessStats& stats : fStats) {
    const auto file = [&stats](const char* histogram) {
      return ZqProcessFileName(stats.name, histogram);
    };
    nlohmann::json scaled = nullptr;
    if (!stats.scaleName.empty()) {
      scaled = HistogramJson(*stats.scaledEnergy, file("energy_scaled"), "");
      scaled["unit"] = stats.scaleName;
    }
    processes.push_back(
        {{"name", stats.name},
         {"events", fEvents},
         {"photons_total", stats.total},
         {"photons_per_event_mean", Mean(stats)},
         {"photons_per_event_rms", Rms(stats)},
         {"energy_min_eV", stats.minEnergy / kElectronVolt},
         {"energy_max_eV", stats.maxEnergy / kElectronVolt},
         {"energy_sum_eV", static_cast<double>(stats.energySum) * kEnergyQuantum},
         {"energy_histogram", HistogramJson(stats.energy, file("energy"), "_eV")},
         {"angle_histogram", HistogramJson(stats.angle, file("angle"), "_rad")},
         {"time_histogram", HistogramJson(stats.time, file("time"), "_ns")},
         {"energy_scaled_histogram", scaled}});
  }
  nlohmann::json summary = fEntries;
  summary["events"] = fEvents;
  summary["processes"] = processes;
  for (const auto& [key, section] : fSections) {
    summary[key] = section->ToJson();
  }
  return summary;
}

void ZqRunSummary::Print(std::ostream& out) const {
  out << "Events: " << fEvents << '\n';
  for (const ProcessStats& stats : fStats) {
    out << "Process " << stats.name << ": photons per event " << Format(Mean(stats)) << " (rms "
        << Format(Rms(stats)) << "), " << stats.total << " in all";
    if (stats.total > 0) {
      out << ", energies " << Format(stats.minEnergy / kElectronVolt) << " to "
          << Format(stats.maxEnergy / kElectronVolt) << " eV";
    }
    out << '\n';
  }
  for (const auto& section : fSections) {
    section.second->Print(out);
  }
}

std::map<std::string, std::string> ZqRunSummary::OutputFiles() const {
  std::map<std::string, std::string> files;
  files["summary.json"] = ToJson().dump(2) + "\n";
  for (const ProcessStats& stats : fStats) {
    const auto write = [&](const char* histogram, const ZqHistogram1D& counts, const char* header) {
      std::ostringstream csv;
      counts.WriteCsv(csv, header);
      files[ZqProcessFileName(stats.name, histogram)] = csv.str();
    };
    write("energy", stats.energy, "energy_low_eV,energy_high_eV,count");
    write("angle", stats.angle, "angle_low_rad,angle_high_rad,count");
    write("time", stats.time, "time_low_ns,time_high_ns,count");
    if (!stats.scaleName.empty()) {
      write("energy_scaled", *stats.scaledEnergy, "energy_low,energy_high,count");
    }
  }
  for (const auto& section : fSections) {
    files.merge(section.second->OutputFiles());
  }
  return files;
}

bool ZqRunSummary::Write(const std::string& folder, std::string& error) const {
  return ZqResultFolder(folder).Write(OutputFiles(), error);
}
