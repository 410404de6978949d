// What every output of zqxrays records of how it was made, so that a result
// tells which program, configuration and seed gave it: the program's version,
// the layout version of the outputs, the command, the configuration as run
// (the file as read, with `events` and `seed` as the command line left them),
// the seed and the number of events. Two runs of one build on one
// configuration and seed have the same provenance; what differs between them
// (times, host, threads) is the run's ZqRunInfo.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

struct ZqRunConfig;

struct ZqProvenance {
  // The version of the layout of the outputs (files, keys, columns, units):
  // raised whenever one of them changes its name or meaning.
  static constexpr int kSchemaVersion = 1;

  std::string command; // "run" or "xtr"
  std::string programVersion;
  nlohmann::json configuration;
  long seed = 0;
  int events = 0;
  int firstEvent = 0; // of a range of the run's events (--first-event)

  // The provenance of a command run on a checked configuration.
  static ZqProvenance Of(const std::string& command, const ZqRunConfig& config);
  // As the "provenance" object of the JSON outputs, and the attributes of the
  // HDF5 ones: program, program_version, schema_version, command, seed,
  // events, first_event, configuration.
  nlohmann::json ToJson() const;
  // The provenance that ToJson() wrote, read whole: a ZqStateError names the
  // member (below `path`) of another type or range (seeds, events and first
  // events are those of a run: 0 to 2^31 - 1, the range ending there too).
  static ZqProvenance FromJson(const nlohmann::json& json, const std::string& path = "");
};
