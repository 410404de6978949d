#include "zqxrays/app/RunSummary.hh"

#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using ZqPhysicalConstants::kElectronVolt;

std::string Format(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

} // namespace

ZqRunSummary::ZqRunSummary(const std::vector<std::string>& processNames, int energyBins,
                           int angleBins, int timeBins)
    : fEnergyBins(energyBins), fAngleBins(angleBins), fTimeBins(timeBins) {
  for (const std::string& name : processNames) {
    Stats(name);
  }
}

ZqRunSummary::ProcessStats& ZqRunSummary::Stats(const std::string& name) {
  const auto it = fIndex.find(name);
  if (it != fIndex.end()) {
    return fStats[it->second];
  }
  fIndex[name] = fStats.size();
  fStats.push_back({name, 0, 0, 0.0, 0.0, 0.0, ZqHistogram1D(fEnergyBins),
                    ZqHistogram1D(fAngleBins), ZqHistogram1D(fTimeBins), ZqHistogram1D(fEnergyBins),
                    "", nullptr});
  return fStats.back();
}

void ZqRunSummary::SetEnergyScale(const std::string& processName, const std::string& unitName,
                                  std::function<double(const ZqRecordedSecondary&)> scale) {
  ProcessStats& stats = Stats(processName);
  stats.scaleName = unitName;
  stats.scale = std::move(scale);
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
  stats.energy.Fill(energy / kElectronVolt);
  stats.time.Fill(secondary.time);
  if (stats.scale) {
    const double unit = stats.scale(secondary);
    if (unit > 0.0) {
      stats.scaledEnergy.Fill(energy / unit);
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

nlohmann::json ZqRunSummary::ToJson() {
  nlohmann::json processes = nlohmann::json::array();
  for (ProcessStats& stats : fStats) {
    const std::string file = ZqSanitizedName(stats.name);
    nlohmann::json scaled = nullptr;
    if (stats.scale) {
      scaled = {{"file", file + "_energy_scaled.csv"},
                {"unit", stats.scaleName},
                {"underflow", stats.scaledEnergy.GetUnderflow()},
                {"overflow", stats.scaledEnergy.GetOverflow()}};
    }
    processes.push_back({{"name", stats.name},
                         {"events", fEvents},
                         {"photons_total", stats.total},
                         {"photons_per_event_mean", Mean(stats)},
                         {"photons_per_event_rms", Rms(stats)},
                         {"energy_min_eV", stats.minEnergy / kElectronVolt},
                         {"energy_max_eV", stats.maxEnergy / kElectronVolt},
                         {"energy_histogram",
                          {{"file", file + "_energy.csv"},
                           {"underflow", stats.energy.GetUnderflow()},
                           {"overflow", stats.energy.GetOverflow()}}},
                         {"angle_histogram",
                          {{"file", file + "_angle.csv"},
                           {"underflow", stats.angle.GetUnderflow()},
                           {"overflow", stats.angle.GetOverflow()}}},
                         {"time_histogram",
                          {{"file", file + "_time.csv"},
                           {"underflow", stats.time.GetUnderflow()},
                           {"overflow", stats.time.GetOverflow()}}},
                         {"energy_scaled_histogram", scaled}});
  }
  return {{"events", fEvents}, {"processes", processes}};
}

void ZqRunSummary::Print(std::ostream& out) {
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
}

std::map<std::string, std::string> ZqRunSummary::OutputFiles() {
  std::map<std::string, std::string> files;
  files["summary.json"] = ToJson().dump(2) + "\n";
  for (ProcessStats& stats : fStats) {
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
      stats.scaledEnergy.WriteCsv(scaled, "energy_low,energy_high,count");
      files[file + "_energy_scaled.csv"] = scaled.str();
    }
  }
  return files;
}

bool ZqRunSummary::Write(const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  const std::map<std::string, std::string> files = OutputFiles();
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) {
    error = "cannot create the output folder \"" + folder + "\": " + code.message();
    return false;
  }
  std::vector<std::pair<fs::path, fs::path>> written; // temporary, final
  for (const auto& [name, content] : files) {
    const fs::path final = fs::path(folder) / name;
    const fs::path temporary = fs::path(folder) / ("." + name + ".part");
    std::ofstream out(temporary, std::ios::binary);
    out << content;
    out.close();
    written.emplace_back(temporary, final);
    if (!out) {
      error = "cannot write \"" + temporary.string() + "\"";
      break;
    }
  }
  for (const auto& [temporary, final] : written) {
    if (error.empty()) {
      fs::rename(temporary, final, code);
      if (code) {
        error = "cannot rename \"" + temporary.string() + "\": " + code.message();
      }
    }
    fs::remove(temporary, code);
  }
  return error.empty();
}
