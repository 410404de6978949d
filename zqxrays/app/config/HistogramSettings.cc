#include "zqxrays/app/config/HistogramSettings.hh"

#include "zqxrays/app/config/ConfigFields.hh"
#include "zqxrays/app/config/RunConfig.hh"

#include <cmath>
#include <vector>

namespace {

using json = nlohmann::json;

// Joins names for the messages: "energy, angle, time". An empty list gives an empty string.
std::string List(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

void ParseChoice(const json& value, const std::string& path, ZqHistogramSettings::Choice& choice) {
  if (!value.is_object()) {
    ZqConfigFields::Fail(path, "must be an object with any of bins, min, max, log");
  }
  for (const auto& item : value.items()) {
    const std::string field = path + "." + item.key();
    const json& x = item.value();
    if (item.key() == "bins") {
      if (!x.is_number_integer() || x.get<long long>() < 1 ||
          x.get<long long>() > ZqHistogramSettings::kMaxBins) {
        ZqConfigFields::Fail(field, "must be an integer from 1 to " +
                                        std::to_string(ZqHistogramSettings::kMaxBins));
      }
      choice.bins = static_cast<int>(x.get<long long>());
    } else if (item.key() == "min" || item.key() == "max") {
      if (!x.is_number() || !std::isfinite(x.get<double>()) || x.get<double>() < 0.0) {
        ZqConfigFields::Fail(field, "must be a finite number, 0 or more");
      }
      (item.key() == "min" ? choice.min : choice.max) = x.get<double>();
    } else if (item.key() == "log") {
      if (!x.is_boolean()) {
        ZqConfigFields::Fail(field, "must be true or false");
      }
      choice.log = x.get<bool>();
    } else {
      ZqConfigFields::Fail(field, "unknown key; allowed: bins, min, max, log");
    }
  }
  if (choice.min && choice.max && !(*choice.min < *choice.max)) {
    ZqConfigFields::Fail(path + ".max",
                         "must be greater than min (" + ZqConfigFields::Text(*choice.min, 9) + ")");
  }
}

// The key of a choice to blame for a bad axis: the first of the given keys
// that the configuration set, else the last (the one to set).
std::string Blame(const ZqHistogramSettings::Choice& choice, const std::vector<const char*>& keys) {
  // The order of `keys` is the order of blame. For {"min", "max"}: a user min is named first, a
  // user max only without it, and with neither set the answer is max. The list must not be empty.
  for (const char* key : keys) {
    const bool set = (std::string(key) == "min" && choice.min) ||
                     (std::string(key) == "max" && choice.max) ||
                     (std::string(key) == "log" && choice.log);
    if (set) {
      return key;
    }
  }
  return keys.back();
}

std::optional<ZqConfigError> ApplyChoice(const ZqHistogramSettings::Choice& choice,
                                         const std::string& path, ZqHistogramAxis& axis) {
  axis.bins = choice.bins.value_or(axis.bins);
  axis.min = choice.min.value_or(axis.min);
  axis.max = choice.max.value_or(axis.max);
  axis.log = choice.log.value_or(axis.log);
  if (!std::isfinite(axis.max)) {
    return ZqConfigError{path + ".max",
                         "the default maximum is not finite for this set-up; set a maximum"};
  }
  if (!(axis.min < axis.max)) {
    return ZqConfigError{path + "." + Blame(choice, {"min", "max"}),
                         "min (" + ZqConfigFields::Text(axis.min, 9) + ") must be below max (" +
                             ZqConfigFields::Text(axis.max, 9) + ")"};
  }
  if (axis.log && !(axis.min > 0.0)) {
    return ZqConfigError{path + "." + Blame(choice, {"min", "log"}),
                         "a log axis needs min greater than 0; set min"};
  }
  return std::nullopt;
}

} // namespace

std::optional<ZqConfigError> ZqHistogramSettings::Apply(ZqHistogramAxes& axes) const {
  // The pointers refer into the caller's axes, so the choices are written in place. A process
  // without a scaled energy axis gets a null pointer and is skipped below.
  const std::vector<std::pair<const char*, ZqHistogramAxis*>> named = {
      {"energy", &axes.energy},
      {"angle", &axes.angle},
      {"time", &axes.time},
      {"energy_scaled", axes.energyScaled ? &*axes.energyScaled : nullptr}};
  for (const auto& [name, axis] : named) {
    if (axis == nullptr) {
      continue;
    }
    const auto it = choices.find(name);
    const std::string path = field + "." + name;
    // A histogram without choices still goes through with an empty Choice, so that an unusable
    // default is reported as well. This is why `field` must be set even when the configuration has
    // no block.
    if (const auto error = ApplyChoice(it == choices.end() ? Choice() : it->second, path, *axis)) {
      return error;
    }
  }
  return std::nullopt;
}

void ZqParseHistogramSettings(const json& value, const std::string& path, bool hasEnergyScale,
                              ZqHistogramSettings& settings) {
  std::vector<std::string> names = {"energy", "angle", "time"};
  if (hasEnergyScale) {
    names.emplace_back("energy_scaled");
  }
  if (!value.is_object()) {
    ZqConfigFields::Fail(path, "must be an object with any of " + List(names));
  }
  settings.field = path;
  for (const auto& item : value.items()) {
    const std::string field = path + "." + item.key();
    bool known = false;
    for (const std::string& name : names) {
      known = known || item.key() == name;
    }
    if (!known) {
      ZqConfigFields::Fail(field, "unknown histogram; allowed: " + List(names));
    }
    ParseChoice(item.value(), field, settings.choices[item.key()]);
  }
}
