/*
 * Builds a provenance from a run's configuration and turns it into JSON and back, under the same
 * keys both ways.
 */
#include "zqxrays/app/output/Provenance.hh"

#include "zqxrays/app/ProgramVersion.hh"
#include "zqxrays/app/config/RunConfig.hh"

ZqProvenance ZqProvenance::Of(const std::string& command, const ZqRunConfig& config) {
  ZqProvenance provenance{command,     ZqProgramVersion(), config.document,
                          config.seed, config.events,      0};
  // Set in the provenance's own copy of the document, so config.document stays as it was read.
  provenance.configuration["events"] = config.events;
  provenance.configuration["seed"] = config.seed;
  return provenance;
}

nlohmann::json ZqProvenance::ToJson() const {
  return {{"program", "zqxrays"},
          {"program_version", programVersion},
          {"schema_version", kSchemaVersion},
          {"command", command},
          {"seed", seed},
          {"events", events},
          {"first_event", firstEvent},
          {"configuration", configuration}};
}

ZqProvenance ZqProvenance::FromJson(const nlohmann::json& json) {
  // The values stand in the order of the struct's fields, as aggregate initialisation needs; at()
  // throws when a key is missing.
  return {json.at("command").get<std::string>(),
          json.at("program_version").get<std::string>(),
          json.at("configuration"),
          json.at("seed").get<long>(),
          json.at("events").get<int>(),
          json.at("first_event").get<int>()};
}
