#include "zqxrays/app/output/RunSummary.hh"

#include "zqxrays/app/config/HistogramSettings.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/output/ResultFolder.hh"
#include "zqxrays/app/output/StateReader.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedGenstep.hh"
#include "zqxrays/host/RecordedPhotons.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

using ZqPhysicalConstants::kElectronVolt;

// The unit of the energy sums (eV): fine enough that rounding each photon to it
// is far below the rounding of the sum printed, coarse enough for 2^87 eV.
constexpr double kEnergyQuantum = 0x1p-40;

// A photon energy (eV) in those units, rounded half away from zero (as
// std::round, without its call); one that is not finite, or too large to be a
// photon's (beyond 2^80 eV), adds nothing.
__int128 LargeEnergyQuanta(double quanta) {
  const double rounded = std::round(quanta);
  return std::abs(rounded) < 0x1p120 ? static_cast<__int128>(rounded) : 0;
}

inline __int128 EnergyQuanta(double energy) {
  const double quanta = energy / kEnergyQuantum;
  if (std::abs(quanta) < 0x1p62) {
    // The photons' range: the whole part and the exact remainder.
    const auto whole = static_cast<long long>(quanta);
    const double rest = quanta - static_cast<double>(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
  }
  return LargeEnergyQuanta(quanta);
}

std::string Format(double x) {
  // The longest "%.6g" text, such as "-1.23457e-308", has 13 characters, so 32 leave room.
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
ZqHistogram1D HistogramFromState(const ZqStateReader& state, const std::string& unit) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  constexpr long long kMaxCount = std::numeric_limits<long long>::max();
  const int bins = static_cast<int>(state["bins"].Integer(1, ZqHistogramSettings::kMaxBins));
  const ZqStateReader counts = state["counts"];
  if (counts.Size() != static_cast<std::size_t>(bins)) {
    counts.Fail(std::to_string(counts.Size()) + " counts for " + std::to_string(bins) + " bins");
  }
  const ZqHistogramAxis axis{bins, state["min" + unit].Number(-kLargest, kLargest),
                             state["max" + unit].Number(-kLargest, kLargest),
                             state["log"].Boolean()};
  if (!(axis.min < axis.max) || (axis.log && !(axis.min > 0.0))) {
    state.Fail("not an axis: min" + unit + " must lie below max" + unit +
               (axis.log ? " and above 0 (log)" : ""));
  }
  ZqHistogram1D histogram(axis);
  histogram.AddCount(-1, state["underflow"].Integer(0, kMaxCount));
  for (int bin = 0; bin < bins; ++bin) {
    histogram.AddCount(bin, counts[static_cast<std::size_t>(bin)].Integer(0, kMaxCount));
  }
  histogram.AddCount(bins, state["overflow"].Integer(0, kMaxCount));
  return histogram;
}

// Takes the digits from the lowest up and puts each in front: 205 gives 5, then 0, then 2. The
// loop tests at its end so that zero gives "0" and not an empty text, which DecimalValue would
// refuse.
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
  // Negated as an unsigned number, because the magnitude of -2^127 does not fit the signed type.
  // For -5, inverting the bits and adding 1 gives 5.
  const auto magnitude = value < 0 ? ~static_cast<unsigned __int128>(value) + 1
                                   : static_cast<unsigned __int128>(value);
  return (value < 0 ? "-" : "") + DecimalText(magnitude);
}

} // namespace

// Each name needs its axes at the same position; with fewer axes than names, at() throws
// std::out_of_range.
ZqRunSummary::ZqRunSummary(const std::vector<std::string>& processNames,
                           const std::vector<ZqHistogramAxes>& processAxes,
                           const ZqHistogramAxes& otherAxes)
    : fOtherAxes(otherAxes) {
  for (std::size_t i = 0; i < processNames.size(); ++i) {
    Add(processNames[i], processAxes.at(i));
  }
  // Entries appended later lie at or beyond this position and are found by name only.
  fListed = static_cast<int>(processNames.size());
}

// Appends an entry without looking for an existing one, so callers check the name first. The
// reference returned holds only until the next entry is appended, which may move the vector's
// contents.
ZqRunSummary::ProcessStats& ZqRunSummary::Add(const std::string& name,
                                              const ZqHistogramAxes& axes) {
  // Taken before the push, when the size is still the position the new entry will get.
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
  // Derived from the entry's own angle histogram, so it can be set only once that exists.
  fStats.back().angleBinning = ZqCosineBinning(fStats.back().angle);
  return fStats.back();
}

ZqRunSummary::ProcessStats& ZqRunSummary::Stats(const std::string& name) {
  const auto it = fIndex.find(name);
  return it != fIndex.end() ? fStats[it->second] : Add(name, fOtherAxes);
}

// A process not known yet is first added over the other axes, and is then held to the same demand
// for an energy_scaled axis.
void ZqRunSummary::SetEnergyScale(const std::string& processName, const std::string& unitName,
                                  std::function<double(const ZqRecordedSecondary&)> scale) {
  ProcessStats& stats = Stats(processName);
  if (!stats.scaledEnergy) {
    throw std::invalid_argument("ZqRunSummary: no energy_scaled axis for " + processName);
  }
  // The name decides whether the scaled histogram is written, the function whether it is filled.
  // After FromState only the name is there.
  stats.scaleName = unitName;
  stats.scale = std::move(scale);
}

// The section must outlive the last call of ToJson, Print or OutputFiles here, as only its pointer
// is kept.
void ZqRunSummary::AddSection(const std::string& key, ZqSummarySection* section) {
  fSections.emplace_back(key, section);
}

// A second value under the same key replaces the first.
void ZqRunSummary::AddEntry(const std::string& key, nlohmann::json value) {
  fEntries[key] = std::move(value);
}

void ZqRunSummary::AddSetUpEntry(const std::string& key, nlohmann::json value, std::string lines) {
  fSetUp.push_back({{"key", key}, {"value", std::move(value)}, {"lines", std::move(lines)}});
}

void ZqRunSummary::BeginEvent(int) {
  for (ProcessStats& stats : fStats) {
    stats.eventCount = 0;
  }
}

void ZqRunSummary::RecordGenstep(const ZqRecordedGenstep& genstep) {
  Stats(genstep.creatorProcess).eventCount += genstep.genstep.numberOfPhotons;
}

ZqRunSummary::ProcessStats& ZqRunSummary::StatsOf(const ZqRecordedSecondary& secondary) {
  const bool listed = secondary.creatorIndex >= 0 && secondary.creatorIndex < fListed;
  return listed ? fStats[static_cast<std::size_t>(secondary.creatorIndex)]
                : Stats(secondary.CreatorName());
}

inline void ZqRunSummary::AddPhoton(ProcessStats& stats, EnergyTally& tally, double energy,
                                    double time, const CLHEP::Hep3Vector& direction,
                                    const CLHEP::Hep3Vector& stepDirection, bool hasAngle) {
  tally.min = std::min(tally.min, energy);
  tally.max = std::max(tally.max, energy);
  const double energyEV = energy / kElectronVolt;
  tally.sum += EnergyQuanta(energyEV);
  stats.energy.Fill(energyEV);
  stats.time.Fill(time);
  // A photon of a step of no length has no reference direction: no angle.
  if (hasAngle) {
    stats.angleBinning.Fill(stats.angle, direction.dot(stepDirection));
  }
}

ZqRunSummary::EnergyTally ZqRunSummary::StartTally(ProcessStats& stats, double energy,
                                                   long long photons) {
  if (stats.total == 0 && stats.eventCount == 0) {
    stats.minEnergy = stats.maxEnergy = energy;
  }
  stats.eventCount += photons;
  return {stats.minEnergy, stats.maxEnergy, 0};
}

void ZqRunSummary::EndTally(ProcessStats& stats, const EnergyTally& tally) {
  stats.minEnergy = tally.min;
  stats.maxEnergy = tally.max;
  stats.energySum += tally.sum;
}

void ZqRunSummary::RecordSecondary(const ZqRecordedSecondary& secondary) {
  ProcessStats& stats = StatsOf(secondary);
  EnergyTally tally = StartTally(stats, secondary.kineticEnergy, 1);
  AddPhoton(stats, tally, secondary.kineticEnergy, secondary.time, secondary.direction,
            secondary.parentStepDirection, secondary.parentStepDirection.mag2() > 0.0);
  EndTally(stats, tally);
  if (stats.scale) {
    const double unit = stats.scale(secondary);
    if (unit > 0.0 && std::isfinite(unit)) {
      stats.scaledEnergy->Fill(secondary.kineticEnergy / unit);
    }
  }
}

void ZqRunSummary::RecordPhotons(const ZqRecordedPhotons& photons) {
  if (photons.Size() == 0) {
    return;
  }
  ProcessStats& stats = StatsOf(photons.common);
  if (stats.scale) {
    ZqRunObserver::RecordPhotons(photons); // the scale takes each photon's record
    return;
  }
  // What the photons share, once: their process and step direction; the
  // energy range and sum in registers.
  const std::vector<ZqGeneratedPhoton>& made = *photons.photons;
  EnergyTally tally = StartTally(stats, made.front().energy, static_cast<long long>(made.size()));
  const CLHEP::Hep3Vector& stepDirection = photons.common.parentStepDirection;
  const bool hasAngle = stepDirection.mag2() > 0.0;
  for (const ZqGeneratedPhoton& photon : made) {
    AddPhoton(stats, tally, photon.energy, photon.time, photon.direction, stepDirection, hasAngle);
  }
  EndTally(stats, tally);
}

// Every entry takes part, also those without a photon in this event. A process first seen in a
// late event needs no catching up, since the earlier events would have added zero to both sums.
void ZqRunSummary::EndEvent(int) {
  ++fEvents;
  for (ProcessStats& stats : fStats) {
    stats.total += stats.eventCount;
    // Widened before multiplying: a count of 5e9 squares to 2.5e19, beyond a signed 64-bit
    // integer.
    const auto count = static_cast<unsigned __int128>(stats.eventCount);
    stats.sumSquares += count * count;
    stats.eventCount = 0;
  }
}

void ZqRunSummary::Merge(const ZqRunSummary& later) {
  const auto add = [](auto& into, auto from, const std::string& what) {
    if (__builtin_add_overflow(into, from, &into)) {
      throw std::overflow_error(what + " beyond the range of its sum");
    }
  };
  add(fEvents, later.fEvents, "events");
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
    const std::string process = "process \"" + from.name + "\": ";
    add(into.total, from.total, process + "photons_total");
    add(into.sumSquares, from.sumSquares, process + "photons_squared_sum");
    add(into.energySum, from.energySum, process + "energy_sum_quanta");
    into.energy.Merge(from.energy);
    into.angle.Merge(from.angle);
    into.time.Merge(from.time);
    if (into.scaledEnergy && from.scaledEnergy) {
      into.scaledEnergy->Merge(*from.scaledEnergy);
    }
  }
}

std::vector<std::string> ZqRunSummary::GetProcessNames() const {
  std::vector<std::string> names;
  for (const ProcessStats& stats : fStats) {
    names.push_back(stats.name);
  }
  return names;
}

std::string ZqRunSummary::FindOtherAxis(const ZqRunSummary& other) const {
  for (std::size_t i = 0; i < fStats.size() && i < other.fStats.size(); ++i) {
    const ProcessStats& a = fStats[i];
    const ProcessStats& b = other.fStats[i];
    const std::string at = "processes[" + std::to_string(i) + "].";
    if (a.energy.GetAxis() != b.energy.GetAxis()) {
      return at + "energy";
    }
    if (a.angle.GetAxis() != b.angle.GetAxis()) {
      return at + "angle";
    }
    if (a.time.GetAxis() != b.time.GetAxis()) {
      return at + "time";
    }
    if (a.scaledEnergy.has_value() != b.scaledEnergy.has_value() ||
        (a.scaledEnergy && a.scaledEnergy->GetAxis() != b.scaledEnergy->GetAxis())) {
      return at + "energy_scaled";
    }
  }
  return "";
}

namespace {

// Entries of a histogram, flows included, summed without overflow.
__int128 Entries(const ZqHistogram1D& histogram) {
  __int128 entries = histogram.GetUnderflow() + static_cast<__int128>(histogram.GetOverflow());
  for (int bin = 0; bin < histogram.GetNumberOfBins(); ++bin) {
    entries += histogram.GetCount(bin);
  }
  return entries;
}

std::string Decimal(__int128 value) {
  return SignedDecimalText(value);
}

} // namespace

long long ZqRunSummary::GetTrackedPhotons(std::size_t process) const {
  return static_cast<long long>(Entries(fStats.at(process).energy));
}

long long ZqRunSummary::GetTotalPhotons(std::size_t process) const {
  return fStats.at(process).total;
}

void ZqRunSummary::CheckConsistency(const std::string& path) const {
  for (std::size_t i = 0; i < fStats.size(); ++i) {
    const ProcessStats& stats = fStats[i];
    const std::string at =
        path + (path.empty() ? "" : ".") + "processes[" + std::to_string(i) + "]";
    const auto fail = [&at](const std::string& member, const std::string& message) {
      throw ZqStateError(at + "." + member, message);
    };
    // Every photon track fills the energy and the time histogram, and the
    // angle and scaled-energy ones when it has such a value; the photons of
    // generation records or counts fill none.
    const __int128 tracks = Entries(stats.energy);
    const __int128 total = stats.total;
    if (Entries(stats.time) != tracks) {
      fail("time", Decimal(Entries(stats.time)) + " entries for the " + Decimal(tracks) +
                       " photons of the energy histogram");
    }
    if (Entries(stats.angle) > tracks) {
      fail("angle", Decimal(Entries(stats.angle)) + " entries for the " + Decimal(tracks) +
                        " photons of the energy histogram");
    }
    if (stats.scaledEnergy && Entries(*stats.scaledEnergy) > tracks) {
      fail("energy_scaled", Decimal(Entries(*stats.scaledEnergy)) + " entries for the " +
                                Decimal(tracks) + " photons of the energy histogram");
    }
    if (tracks != total && tracks != 0) {
      fail("photons_total", Decimal(total) + " photons, but " + Decimal(tracks) +
                                " in the energy histogram (all of them as tracks, or none)");
    }
    // The counts of the events: (sum c)^2 / N <= sum c^2 <= (sum c)^2.
    const auto count = static_cast<unsigned __int128>(stats.total);
    unsigned __int128 spread = 0;
    const bool wide =
        __builtin_mul_overflow(stats.sumSquares, static_cast<unsigned __int128>(fEvents), &spread);
    if (stats.sumSquares > count * count || (!wide && spread < count * count) ||
        (fEvents == 0 && stats.total != 0)) {
      fail("photons_squared_sum",
           DecimalText(stats.sumSquares) + " cannot be the sum of the squared photon counts of " +
               std::to_string(fEvents) + " events of " + Decimal(total) + " photons");
    }
    // The energies of the tracks: none without tracks, each photon's rounded
    // energy between those of the least and the most energetic.
    if (tracks == 0) {
      if (stats.minEnergy != 0.0 || stats.maxEnergy != 0.0 || stats.energySum != 0) {
        fail("energy_min_MeV", "energies without a photon track: the minimum, the maximum and "
                               "energy_sum_quanta must be 0");
      }
      continue;
    }
    if (!(stats.minEnergy <= stats.maxEnergy)) {
      fail("energy_min_MeV", "must not lie above energy_max_MeV");
    }
    const __int128 low = EnergyQuanta(stats.minEnergy / kElectronVolt);
    const __int128 high = EnergyQuanta(stats.maxEnergy / kElectronVolt);
    __int128 least = 0;
    __int128 most = 0;
    const bool beyondLeast = __builtin_mul_overflow(tracks, low, &least);
    const bool beyondMost = __builtin_mul_overflow(tracks, high, &most);
    if (beyondLeast || stats.energySum < least || (!beyondMost && stats.energySum > most)) {
      fail("energy_sum_quanta", SignedDecimalText(stats.energySum) + " cannot be the sum of " +
                                    Decimal(tracks) +
                                    " photon energies from energy_min_MeV to "
                                    "energy_max_MeV");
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
  return {{"events", fEvents}, {"processes", processes}, {"set_up", fSetUp}};
}

ZqRunSummary ZqRunSummary::FromState(const nlohmann::json& json, const std::string& path) {
  const ZqStateReader state(json, path);
  ZqRunSummary summary({}, {}, ZqHistogramAxes());
  summary.fEvents = static_cast<int>(state["events"].Integer(0, std::numeric_limits<int>::max()));
  // What the set-up made (a stack mixture, say), for summary.json; none in
  // states of earlier versions.
  if (json.contains("set_up")) {
    const ZqStateReader entries = state["set_up"];
    for (std::size_t i = 0; i < entries.Size(); ++i) {
      summary.AddSetUpEntry(entries[i]["key"].String(), entries[i]["value"].Value(),
                            entries[i]["lines"].String());
    }
  }
  const ZqStateReader processes = state["processes"];
  for (std::size_t i = 0; i < processes.Size(); ++i) {
    const ZqStateReader process = processes[i];
    const auto name = process["name"].String();
    if (summary.fIndex.count(name) > 0) {
      process["name"].Fail("process \"" + name + "\" given twice");
    }
    const ZqStateReader scaled = process["energy_scaled"];
    std::optional<ZqHistogram1D> scaledEnergy;
    if (!scaled.IsNull()) {
      scaledEnergy = HistogramFromState(scaled, "");
    }
    const __int128 energySum = process["energy_sum_quanta"].SignedDecimal();
    if (energySum < 0) {
      process["energy_sum_quanta"].Fail("must be 0 or more, a sum of photon energies");
    }
    constexpr double kLargest = std::numeric_limits<double>::max();
    summary.fIndex[name] = summary.fStats.size();
    summary.fStats.push_back(
        {name,
         0,
         process["photons_total"].Integer(0, std::numeric_limits<long long>::max()),
         process["photons_squared_sum"].Decimal(),
         process["energy_min_MeV"].Number(0.0, kLargest),
         process["energy_max_MeV"].Number(0.0, kLargest),
         energySum,
         HistogramFromState(process["energy"], "_eV"),
         HistogramFromState(process["angle"], "_rad"),
         HistogramFromState(process["time"], "_ns"),
         scaledEnergy,
         process["energy_scale_unit"].String(),
         nullptr,
         {}});
    summary.fStats.back().angleBinning = ZqCosineBinning(summary.fStats.back().angle);
    if (!summary.fStats.back().scaleName.empty() && !scaledEnergy) {
      process["energy_scale_unit"].Fail("a scale without its histogram energy_scaled");
    }
  }
  return summary;
}

double ZqRunSummary::Mean(const ProcessStats& stats) const {
  return fEvents > 0 ? static_cast<double>(stats.total) / fEvents : 0.0;
}

// Divides by the number of events, not by one less. Events of 3 and 5 photons give a mean of 4 and
// a mean square of 34 / 2 = 17, hence sqrt(17 - 16) = 1.
double ZqRunSummary::Rms(const ProcessStats& stats) const {
  if (fEvents <= 0) {
    return 0.0;
  }
  const double mean = Mean(stats);
  const double meanSquare = static_cast<double>(stats.sumSquares) / fEvents;
  // With equal counts in all events, rounding may leave the difference slightly below zero, and
  // its root would be NaN.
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
    processes.push_back({{"name", stats.name},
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
  for (const nlohmann::json& entry : fSetUp) {
    summary[entry.at("key").get<std::string>()] = entry.at("value");
  }
  summary["events"] = fEvents;
  summary["processes"] = processes;
  for (const auto& [key, section] : fSections) {
    summary[key] = section->ToJson();
  }
  return summary;
}

void ZqRunSummary::Print(std::ostream& out) const {
  out << "Events: " << fEvents << '\n';
  for (const nlohmann::json& entry : fSetUp) {
    out << entry.at("lines").get<std::string>();
  }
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

// The full contents are built in memory before the folder's Write begins.
bool ZqRunSummary::Write(const std::string& folder, std::string& error) const {
  return ZqResultFolder(folder).Write(OutputFiles(), error);
}
