// The field readers of a configuration: each reads one JSON value at its
// path, or throws a ZqConfigError that names the path and what would do
// (Fail). The reader of the configuration (RunConfig) and the plugs' checks
// of the process families share them, so that every message has one form.
#pragma once

#include "zqxrays/app/config/ConfigError.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct ZqMaterialConfig;

namespace ZqConfigFields {

// Throws the failure of a field: ZqConfigError{field, message}.
[[noreturn]] void Fail(const std::string& field, const std::string& message);

// A number as messages print it: %g (or %.<significant>g), so 1e+20 rather than
// 100000000000000000000.
std::string Text(double x, int significant = 6);
// A member's path. A key that is empty or holds other characters than letters,
// digits, '_' and '-' is shown quoted, so that the path still names it alone.
std::string Join(const std::string& path, const std::string& key);
// A path inside a member ("values[2]", or "" for the member itself).
std::string Within(const std::string& path, const std::string& where);
// An element's path, "path[i]".
std::string Index(const std::string& path, std::size_t i);

template <class Names> std::string List(const Names& names) {
  std::string text;
  for (const auto& name : names) {
    text += (text.empty() ? "" : ", ") + std::string(name);
  }
  return text;
}

// Fails unless the value is an object.
void RequireObject(const nlohmann::json& value, const std::string& path);

// Every key of an object must be one of the allowed ones.
template <class Names>
void CheckKeys(const nlohmann::json& object, const std::string& path, const Names& allowed) {
  RequireObject(object, path);
  for (const auto& item : object.items()) {
    bool known = false;
    for (const auto& name : allowed) {
      known = known || item.key() == name;
    }
    if (!known) {
      Fail(Join(path, item.key()), "unknown key; allowed: " + List(allowed));
    }
  }
}

// The member `key` of an object, which must be there.
const nlohmann::json& Require(const nlohmann::json& object, const std::string& path,
                              const std::string& key);
// Any finite number, for values that are scaled before they are used.
double Finite(const nlohmann::json& value, const std::string& path);
// A number whose square is finite too, so that norms and products stay finite.
double Number(const nlohmann::json& value, const std::string& path);
double Positive(const nlohmann::json& value, const std::string& path);
double NotNegative(const nlohmann::json& value, const std::string& path);
long Integer(const nlohmann::json& value, const std::string& path, long min, long max);
// A non-empty string.
std::string String(const nlohmann::json& value, const std::string& path);
// A non-empty array of numbers.
std::vector<double> Numbers(const nlohmann::json& value, const std::string& path);
CLHEP::Hep3Vector Vector3(const nlohmann::json& value, const std::string& path);
bool Boolean(const nlohmann::json& value, const std::string& path);
// A material reference: it must name a material of the list.
std::string MaterialName(const nlohmann::json& value, const std::string& path,
                         const std::vector<ZqMaterialConfig>& materials);

} // namespace ZqConfigFields
