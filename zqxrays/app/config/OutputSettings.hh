// The `output` block of a configuration: what a run writes beyond its summary
// and histograms. `photons` asks for per-photon records:
//   "output": {"photons": {"format": "hdf5", "sample": 10}}
// `format` is "hdf5" (the default; photons.h5) or "csv" (photons.csv, for
// small runs); `sample` keeps every k-th photon (default 1: all of them).
// `hits` asks for the photons detected by photodetector layers:
//   "output": {"hits": {"format": "csv"}}
// in hits.h5 (the default) or hits.csv.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

struct ZqConfigError;

enum class ZqRecordFormat { Hdf5, Csv };

struct ZqPhotonRecordSettings {
  // Largest `sample`.
  static constexpr long kMaxSample = 2147483647;

  ZqRecordFormat format = ZqRecordFormat::Hdf5;
  long sample = 1;
};

struct ZqHitRecordSettings {
  ZqRecordFormat format = ZqRecordFormat::Hdf5;
};

struct ZqOutputSettings {
  std::optional<ZqPhotonRecordSettings> photons; // none: no photon records
  std::optional<ZqHitRecordSettings> hits;       // none: no hit records
};

// Reads an `output` block found at `path`; a fault is thrown as a
// ZqConfigError naming its field.
void ZqParseOutputSettings(const nlohmann::json& value, const std::string& path,
                           ZqOutputSettings& settings);
