#include "zqxrays/app/config/OutputSettings.hh"

#include "zqxrays/app/config/RunConfig.hh"

namespace {

using json = nlohmann::json;

std::optional<ZqConfigError> ParseFormat(const json& x, const std::string& field,
                                         ZqRecordFormat& format) {
  if (x == "hdf5") {
    format = ZqRecordFormat::Hdf5;
  } else if (x == "csv") {
    format = ZqRecordFormat::Csv;
  } else {
    return ZqConfigError{field, "unknown format; allowed: hdf5, csv"};
  }
  return std::nullopt;
}

std::optional<ZqConfigError> ParseHits(const json& value, const std::string& path,
                                       ZqHitRecordSettings& hits) {
  if (!value.is_object()) {
    return ZqConfigError{path, "must be an object with any of format"};
  }
  for (const auto& item : value.items()) {
    if (item.key() != "format") {
      return ZqConfigError{path + "." + item.key(), "unknown key; allowed: format"};
    }
    if (auto error = ParseFormat(item.value(), path + ".format", hits.format)) {
      return error;
    }
  }
  return std::nullopt;
}

std::optional<ZqConfigError> ParsePhotons(const json& value, const std::string& path,
                                          ZqPhotonRecordSettings& photons) {
  if (!value.is_object()) {
    return ZqConfigError{path, "must be an object with any of format, sample"};
  }
  for (const auto& item : value.items()) {
    const std::string field = path + "." + item.key();
    const json& x = item.value();
    if (item.key() == "format") {
      if (auto error = ParseFormat(x, field, photons.format)) {
        return error;
      }
    } else if (item.key() == "sample") {
      if (!x.is_number_integer() || x.get<long long>() < 1 ||
          x.get<long long>() > ZqPhotonRecordSettings::kMaxSample) {
        return ZqConfigError{field, "must be an integer from 1 to " +
                                        std::to_string(ZqPhotonRecordSettings::kMaxSample) +
                                        " (1 keeps every photon)"};
      }
      photons.sample = static_cast<long>(x.get<long long>());
    } else {
      return ZqConfigError{field, "unknown key; allowed: format, sample"};
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<ZqConfigError> ZqParseOutputSettings(const json& value, const std::string& path,
                                                   ZqOutputSettings& settings) {
  if (!value.is_object()) {
    return ZqConfigError{path, "must be an object with any of photons, hits"};
  }
  for (const auto& item : value.items()) {
    if (item.key() == "photons") {
      settings.photons.emplace();
      if (auto error = ParsePhotons(item.value(), path + ".photons", *settings.photons)) {
        return error;
      }
    } else if (item.key() == "hits") {
      settings.hits.emplace();
      if (auto error = ParseHits(item.value(), path + ".hits", *settings.hits)) {
        return error;
      }
    } else {
      return ZqConfigError{path + "." + item.key(), "unknown key; allowed: photons, hits"};
    }
  }
  return std::nullopt;
}
