#include "zqxrays/app/output/Provenance.hh"

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/output/ProgramVersion.hh"
#include "zqxrays/app/output/StateReader.hh"

#include <limits>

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

ZqProvenance ZqProvenance::FromJson(const nlohmann::json& json, const std::string& path) {
  const ZqStateReader state(json, path);
  constexpr long long kIntMax = std::numeric_limits<int>::max();
  ZqProvenance provenance{state["command"].String(),
                          state["program_version"].String(),
                          state["configuration"].Value(),
                          static_cast<long>(state["seed"].Integer(0, kIntMax)),
                          static_cast<int>(state["events"].Integer(0, kIntMax)),
                          static_cast<int>(state["first_event"].Integer(0, kIntMax))};
  if (provenance.firstEvent > kIntMax - provenance.events) {
    state["events"].Fail(
        "events " + std::to_string(provenance.firstEvent) + " to " +
        std::to_string(static_cast<long long>(provenance.firstEvent) + provenance.events - 1) +
        " end beyond the last event number, " + std::to_string(kIntMax));
  }
  if (!provenance.configuration.is_object()) {
    state["configuration"].Fail("must be an object");
  }
  return provenance;
}
