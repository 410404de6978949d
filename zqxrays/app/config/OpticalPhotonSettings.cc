#include "zqxrays/app/config/OpticalPhotonSettings.hh"

#include "zqxrays/app/config/ConfigFields.hh"
#include "zqxrays/app/config/RunConfig.hh"

namespace {
using json = nlohmann::json;
// Used in the messages only; the branches of the loop decide what is accepted, so both must change
// together.
constexpr const char* kKeys = "mode, format, counts_per, step_streams";
} // namespace

void ZqParseOpticalPhotonSettings(const json& value, const std::string& path,
                                  ZqOpticalPhotonSettings& settings) {
  if (!value.is_object()) {
    ZqConfigFields::Fail(path, std::string("must be an object with any of ") + kKeys);
  }
  for (const auto& item : value.items()) {
    const std::string field = path + "." + item.key();
    const json& x = item.value();
    if (item.key() == "mode") {
      if (x == "tracks") {
        settings.mode = ZqOpticalPhotonMode::Tracks;
      } else if (x == "gensteps") {
        settings.mode = ZqOpticalPhotonMode::Gensteps;
      } else if (x == "counts") {
        settings.mode = ZqOpticalPhotonMode::Counts;
      } else {
        ZqConfigFields::Fail(field, "unknown mode; allowed: tracks, gensteps, counts");
      }
    } else if (item.key() == "format") {
      if (x == "hdf5") {
        settings.format = ZqRecordFormat::Hdf5;
      } else if (x == "csv") {
        settings.format = ZqRecordFormat::Csv;
      } else {
        ZqConfigFields::Fail(field, "unknown format; allowed: hdf5, csv");
      }
    } else if (item.key() == "counts_per") {
      if (x != "event" && x != "step") {
        ZqConfigFields::Fail(field, "allowed: event, step");
      }
      settings.countsPerStep = x == "step";
    } else if (item.key() == "step_streams") {
      if (!x.is_boolean()) {
        ZqConfigFields::Fail(field, "must be true or false");
      }
      settings.stepStreams = x.get<bool>();
    } else {
      ZqConfigFields::Fail(field, std::string("unknown key; allowed: ") + kKeys);
    }
  }
  if (settings.stepStreams && settings.mode != ZqOpticalPhotonMode::Tracks) {
    ZqConfigFields::Fail(path + ".step_streams",
                         "only with mode tracks (the record modes always use streams per step)");
  }
  if (value.contains("counts_per") && settings.mode != ZqOpticalPhotonMode::Counts) {
    ZqConfigFields::Fail(path + ".counts_per", "only with mode counts");
  }
  if (value.contains("format") && settings.mode == ZqOpticalPhotonMode::Tracks) {
    ZqConfigFields::Fail(path + ".format", "only with mode gensteps or counts (tracks writes "
                                           "no records; see output.photons)");
  }
}
