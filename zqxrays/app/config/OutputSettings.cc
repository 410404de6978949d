#include "zqxrays/app/config/OutputSettings.hh"

#include "zqxrays/app/config/ConfigFields.hh"
#include "zqxrays/app/config/RunConfig.hh"

namespace {

using json = nlohmann::json;

void ParseFormat(const json& x, const std::string& field, ZqRecordFormat& format) {
  if (x == "hdf5") {
    format = ZqRecordFormat::Hdf5;
  } else if (x == "csv") {
    format = ZqRecordFormat::Csv;
  } else {
    ZqConfigFields::Fail(field, "unknown format; allowed: hdf5, csv");
  }
}

void ParseHits(const json& value, const std::string& path, ZqHitRecordSettings& hits) {
  if (!value.is_object()) {
    ZqConfigFields::Fail(path, "must be an object with any of format");
  }
  for (const auto& item : value.items()) {
    if (item.key() != "format") {
      ZqConfigFields::Fail(path + "." + item.key(), "unknown key; allowed: format");
    }
    ParseFormat(item.value(), path + ".format", hits.format);
  }
}

void ParsePhotons(const json& value, const std::string& path, ZqPhotonRecordSettings& photons) {
  if (!value.is_object()) {
    ZqConfigFields::Fail(path, "must be an object with any of format, sample");
  }
  for (const auto& item : value.items()) {
    const std::string field = path + "." + item.key();
    const json& x = item.value();
    if (item.key() == "format") {
      ParseFormat(x, field, photons.format);
    } else if (item.key() == "sample") {
      if (!x.is_number_integer() || x.get<long long>() < 1 ||
          x.get<long long>() > ZqPhotonRecordSettings::kMaxSample) {
        ZqConfigFields::Fail(field, "must be an integer from 1 to " +
                                        std::to_string(ZqPhotonRecordSettings::kMaxSample) +
                                        " (1 keeps every photon)");
      }
      photons.sample = static_cast<long>(x.get<long long>());
    } else {
      ZqConfigFields::Fail(field, "unknown key; allowed: format, sample");
    }
  }
}

} // namespace

void ZqParseOutputSettings(const json& value, const std::string& path, ZqOutputSettings& settings) {
  if (!value.is_object()) {
    ZqConfigFields::Fail(path, "must be an object with any of photons, hits");
  }
  for (const auto& item : value.items()) {
    if (item.key() == "photons") {
      settings.photons.emplace();
      ParsePhotons(item.value(), path + ".photons", *settings.photons);
    } else if (item.key() == "hits") {
      settings.hits.emplace();
      ParseHits(item.value(), path + ".hits", *settings.hits);
    } else {
      ZqConfigFields::Fail(path + "." + item.key(), "unknown key; allowed: photons, hits");
    }
  }
}
