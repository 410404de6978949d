// The `optical_photons` block of a configuration: what the optical processes
// (Cerenkov, Scintillation) make of their photons.
//   "optical_photons": {"mode": "gensteps", "format": "csv"}
// `mode`: "tracks" (the default: every photon a track, recorded in the
// histograms), "gensteps" (one generation record per step and component in
// place of the photons, written to gensteps.h5 or gensteps.csv) or "counts"
// (only the number of photons, per event and volume or per step and volume,
// in photon_counts.h5 or photon_counts.csv). In both record modes no photon
// is made, so memory does not grow with their number. `format`: "hdf5" (the
// default) or "csv"; `counts_per`: "event" (the default) or "step";
// `step_streams` (tracks only, default false): each step's photons draw from
// a stream of their own as in the record modes, so that the photon counts of
// a seed are those of the record modes.
#pragma once

#include "zqxrays/app/config/OutputSettings.hh"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

struct ZqConfigError;

enum class ZqOpticalPhotonMode { Tracks, Gensteps, Counts };

struct ZqOpticalPhotonSettings {
  ZqOpticalPhotonMode mode = ZqOpticalPhotonMode::Tracks;
  ZqRecordFormat format = ZqRecordFormat::Hdf5;
  bool countsPerStep = false;
  bool stepStreams = false;
};

// Reads an `optical_photons` block found at `path`; a fault is thrown as a
// ZqConfigError naming its field.
void ZqParseOpticalPhotonSettings(const nlohmann::json& value, const std::string& path,
                                  ZqOpticalPhotonSettings& settings);
