/*
 * Gathers photon statistics per process over the events of a run and turns them into JSON, printed
 * text and CSV files. Photons are counted between BeginEvent and EndEvent in a per-event counter,
 * which EndEvent folds into the total and the sum of squares, while energies and histograms are
 * updated at once. Merge joins the summaries of consecutive event ranges; counts and energy sums
 * are integers, so that adds no rounding. The mean and rms are worked out only when a report asks
 * for them.
 */
#include "zqxrays/app/RunSummary.hh"

#include "zqxrays/app/ResultFolder.hh"
#include "zqxrays/app/RunConfig.hh"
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
  // One eV is 2^40 units, so photons below 2^23 eV (about 8.4 MeV) take the 64-bit path. A NaN or
  // an infinity fails both comparisons and ends as 0, so it cannot spoil the sum.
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

} // namespace

ZqRunSummary::ZqRunSummary(const std::vector<std::string>& processNames,
                           const std::vector<ZqHistogramAxes>& processAxes,
                           const ZqHistogramAxes& otherAxes)
    : fOtherAxes(otherAxes) {
  // Entries are added in the order of the names, so that position i in fStats answers to
  // creatorIndex i in RecordSecondary. With fewer axes than names, at() throws.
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
  const ZqHistogram1D angle(axes.angle);
  fStats.push_back({name, 0, 0, 0, 0.0, 0.0, 0, ZqHistogram1D(axes.energy), angle,
                    ZqCosineBinning(angle), ZqHistogram1D(axes.time), scaled, "", nullptr});
  return fStats.back();
}

// A name not met before gets an entry with the axes for other processes, placed after those
// already there.
ZqRunSummary::ProcessStats& ZqRunSummary::Stats(const std::string& name) {
  const auto it = fIndex.find(name);
  return it != fIndex.end() ? fStats[it->second] : Add(name, fOtherAxes);
}

void ZqRunSummary::SetEnergyScale(const std::string& processName, const std::string& unitName,
                                  std::function<double(const ZqRecordedSecondary&)> scale) {
  ProcessStats& stats = Stats(processName);
  // RecordSecondary fills scaledEnergy without a check whenever a scale is set, so a scale is
  // accepted only where the histogram exists.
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

// A genstep adds its whole number of photons to the event's count at once and leaves the energies
// and histograms as they are.
void ZqRunSummary::RecordGenstep(const ZqRecordedGenstep& genstep) {
  Stats(genstep.creatorProcess).eventCount += genstep.genstep.numberOfPhotons;
}

void ZqRunSummary::RecordSecondary(const ZqRecordedSecondary& secondary) {
  // An index within the listed processes leads straight to its entry and saves a lookup by name.
  // Any other index, a negative one included, is resolved by name and may add an entry.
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
    // The histogram holds the energy as a multiple of the photon's own unit: 3 keV with a unit of
    // 1.5 keV is filled at 2. A unit that is zero, negative or not finite gives no usable ratio,
    // so the photon is left out here but keeps its place in the count.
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
  // Entries without photons in this event add zeros while fEvents still grows, so the means
  // include empty events, also those before a process was first seen.
  for (ProcessStats& stats : fStats) {
    stats.total += stats.eventCount;
    // Widened before squaring, so that the product is formed in 128 bits: 5e9 photons square to
    // 2.5e19, which 64 bits cannot hold.
    const auto count = static_cast<unsigned __int128>(stats.eventCount);
    stats.sumSquares += count * count;
    stats.eventCount = 0;
  }
}

// Call this between events: the per-event counters of entries known here are not added. Merging in
// event order appends new processes in the order in which a single run would have met them.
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
    // An entry without photons still holds the zeros it was added with; taking the minimum with
    // those would pull the lowest energy down to 0.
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

double ZqRunSummary::Mean(const ProcessStats& stats) const {
  return fEvents > 0 ? static_cast<double>(stats.total) / fEvents : 0.0;
}

double ZqRunSummary::Rms(const ProcessStats& stats) const {
  if (fEvents <= 0) {
    return 0.0;
  }
  const double mean = Mean(stats);
  const double meanSquare = static_cast<double>(stats.sumSquares) / fEvents;
  // The spread is taken about the mean and divided by the number of events: counts of 3 and 5 give
  // a mean of 4, a mean square of 17 and an rms of 1. With equal counts, rounding can leave a tiny
  // negative difference, which max turns into 0 before the root.
  return std::sqrt(std::max(meanSquare - mean * mean, 0.0));
}

nlohmann::json ZqRunSummary::ToJson() const {
  nlohmann::json processes = nlohmann::json::array();
  for (const ProcessStats& stats : fStats) {
    // OutputFiles derives the CSV names in the same way; change both together, or the JSON names
    // files that are not written.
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
         {"energy_sum_eV", static_cast<double>(stats.energySum) * kEnergyQuantum},
         {"energy_histogram", HistogramJson(stats.energy, file + "_energy.csv", "_eV")},
         {"angle_histogram", HistogramJson(stats.angle, file + "_angle.csv", "_rad")},
         {"time_histogram", HistogramJson(stats.time, file + "_time.csv", "_ns")},
         {"energy_scaled_histogram", scaled}});
  }
  // The order decides who wins a shared key: the event count and the processes replace an added
  // entry of that name, and a section replaces either.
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
    // A map merge keeps the keys already present, so a section cannot replace summary.json or a
    // process's histogram file.
    files.merge(section.second->OutputFiles());
  }
  return files;
}

bool ZqRunSummary::Write(const std::string& folder, std::string& error) const {
  return ZqResultFolder(folder).Write(OutputFiles(), error);
}
