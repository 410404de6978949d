// The `histograms` block of a process entry: per histogram ("energy" in eV,
// "angle" in rad, "time" in ns, "energy_scaled" in the process's own unit)
// any of `bins`, `min`, `max` and `log`; what is not given keeps the default
// that the process derives from its tables and the set-up.
#pragma once

#include "zqxrays/app/config/HistogramAxes.hh"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

struct ZqConfigError;

struct ZqHistogramSettings {
  // What the configuration sets of one histogram.
  struct Choice {
    std::optional<int> bins;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<bool> log;
  };

  // Largest number of bins a histogram may have.
  static constexpr int kMaxBins = 100000;

  std::string field;                     // path of the block, e.g. "processes[0].histograms"
  std::map<std::string, Choice> choices; // by histogram name

  // The defaults with the choices applied, or the field that makes an axis
  // unusable (a log axis from 0, a minimum not below the maximum, a default
  // that is not finite) and what would do.
  std::optional<ZqConfigError> Apply(ZqHistogramAxes& axes) const;
};

// Reads a `histograms` block found at `path` (a fault is thrown as a
// ZqConfigError naming its field); `energy_scaled` is allowed only
// when the process has an energy unit of its own.
void ZqParseHistogramSettings(const nlohmann::json& value, const std::string& path,
                              bool hasEnergyScale, ZqHistogramSettings& settings);
