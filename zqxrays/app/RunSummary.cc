#include "zqxrays/app/RunSummary.hh"

#include "zqxrays/app/ResultFolder.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

using ZqPhysicalConstants::kElectronVolt;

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

} // namespace

ZqRunSummary::ZqRunSummary(const std::vector<std::string>& processNames,
                           const std::vector<ZqHistogramAxes>& processAxes,
                           const ZqHistogramAxes& otherAxes)
    : fOtherAxes(otherAxes) {
  for (std::size_t i = 0; i < processNames.size(); ++i) {
    Add(processNames[i], processAxes.at(i));
  }
}

ZqRunSummary::ProcessStats& ZqRunSummary::Add(const std::string& name,
                                              const ZqHistogramAxes& axes) {
  fIndex[name] = fStats.size();
  std::optional<ZqHistogram1D> scaled;
  if (axes.energyScaled) {
    scaled.emplace(*axes.energyScaled);
  }
  fStats.push_back({name, 0, 0, 0.0, 0.0, 0.0, 0.0, ZqHistogram1D(axes.energy),
                    ZqHistogram1D(axes.angle), ZqHistogram1D(axes.time), scaled, "", nullptr});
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

void ZqRunSummary::RecordSecondary(const ZqRecordedSecondary& secondary) {
  ProcessStats& stats = Stats(secondary.creatorProcess);
  const double energy = secondary.kineticEnergy;
  if (stats.total == 0 && stats.eventCount == 0) {
    stats.minEnergy = stats.maxEnergy = energy;
  }
  stats.minEnergy = std::min(stats.minEnergy, energy);
  stats.maxEnergy = std::max(stats.maxEnergy, energy);
  ++stats.eventCount;
  stats.energySum += energy / kElectronVolt;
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
    const double cosine = secondary.direction.unit().dot(secondary.parentStepDirection.unit());
    stats.angle.Fill(std::acos(std::clamp(cosine, -1.0, 1.0)));
  }
}

void ZqRunSummary::EndEvent(int) {
  ++fEvents;
  for (ProcessStats& stats : fStats) {
    stats.total += stats.eventCount;
    stats.sumSquares += static_cast<double>(stats.eventCount) * stats.eventCount;
    stats.eventCount = 0;
  }
}

double ZqRunSummary::Mean(const ProcessStats& stats) const {
  return fEvents > 0 ? static_cast<double>(stats.total) / fEvents : 0.0;
}

double ZqRunSummary::Rms(const ProcessStats& stats) const {
  const double mean = Mean(stats);
  return fEvents > 0 ? std::sqrt(std::max(stats.sumSquares / fEvents - mean * mean, 0.0)) : 0.0;
}

nlohmann::json ZqRunSummary::ToJson() const {
  nlohmann::json processes = nlohmann::json::array();
  for (const ProcessStats& stats : fStats) {
    const std::string file = ZqSanitizedName(stats.name);
    nlohmann::json scaled = nullptr;
    if (stats.scale) {
      scaled = HistogramJson(*stats.scaledEnergy, file + "_energy_scaled.csv", "");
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
         {"energy_sum_eV", stats.energySum},
         {"energy_histogram", HistogramJson(stats.energy, file + "_energy.csv", "_eV")},
         {"angle_histogram", HistogramJson(stats.angle, file + "_angle.csv", "_rad")},
         {"time_histogram", HistogramJson(stats.time, file + "_time.csv", "_ns")},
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
    const std::string file = ZqSanitizedName(stats.name);
    std::ostringstream energy;
    stats.energy.WriteCsv(energy, "energy_low_eV,energy_high_eV,count");
    files[file + "_energy.csv"] = energy.str();
    std::ostringstream angle;
    stats.angle.WriteCsv(angle, "angle_low_rad,angle_high_rad,count");
    files[file + "_angle.csv"] = angle.str();
    std::ostringstream time;
    stats.time.WriteCsv(time, "time_low_ns,time_high_ns,count");
    files[file + "_time.csv"] = time.str();
    if (stats.scale) {
      std::ostringstream scaled;
      stats.scaledEnergy->WriteCsv(scaled, "energy_low,energy_high,count");
      files[file + "_energy_scaled.csv"] = scaled.str();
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
