#include "zqxrays/app/config/ConfigFields.hh"

#include "zqxrays/app/config/RunConfig.hh"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace ZqConfigFields {

using json = nlohmann::json;

void Fail(const std::string& field, const std::string& message) {
  throw ZqConfigError{field, message};
}

std::string Text(double x, int significant) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", significant, x);
  return text;
}

std::string Join(const std::string& path, const std::string& key) {
  const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
  const std::string shown =
      plain ? key : json(key).dump(-1, ' ', false, json::error_handler_t::replace);
  return path.empty() ? shown : path + "." + shown;
}

std::string Within(const std::string& path, const std::string& where) {
  return where.empty() ? path : path + "." + where;
}

std::string Index(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

void RequireObject(const json& value, const std::string& path) {
  if (!value.is_object()) {
    Fail(path.empty() ? "the configuration" : path, "must be an object");
  }
}

const json& Require(const json& object, const std::string& path, const std::string& key) {
  if (!object.contains(key)) {
    Fail(Join(path, key), "missing");
  }
  return object.at(key);
}

double Finite(const json& value, const std::string& path) {
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    Fail(path, "must be a finite number");
  }
  return value.get<double>();
}

double Number(const json& value, const std::string& path) {
  const double x = Finite(value, path);
  if (std::abs(x) > ZqRunLimits::kMaxMagnitude) {
    Fail(path, "must be a finite number from " + Text(-ZqRunLimits::kMaxMagnitude) + " to " +
                   Text(ZqRunLimits::kMaxMagnitude));
  }
  return x;
}

double Positive(const json& value, const std::string& path) {
  const double x = Number(value, path);
  if (x <= 0.0) {
    Fail(path, "must be greater than 0");
  }
  return x;
}

double NotNegative(const json& value, const std::string& path) {
  const double x = Number(value, path);
  if (x < 0.0) {
    Fail(path, "must be 0 or more");
  }
  return x;
}

long Integer(const json& value, const std::string& path, long min, long max) {
  if (!value.is_number_integer() || value.get<long long>() < min || value.get<long long>() > max) {
    Fail(path, "must be an integer from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return static_cast<long>(value.get<long long>());
}

std::string String(const json& value, const std::string& path) {
  if (!value.is_string() || value.get<std::string>().empty()) {
    Fail(path, "must be a non-empty string");
  }
  return value.get<std::string>();
}

std::vector<double> Numbers(const json& value, const std::string& path) {
  if (!value.is_array() || value.empty()) {
    Fail(path, "must be a non-empty array of numbers");
  }
  std::vector<double> numbers;
  for (std::size_t i = 0; i < value.size(); ++i) {
    numbers.push_back(Number(value[i], Index(path, i)));
  }
  return numbers;
}

CLHEP::Hep3Vector Vector3(const json& value, const std::string& path) {
  if (!value.is_array() || value.size() != 3) {
    Fail(path, "must be an array of 3 numbers");
  }
  const std::vector<double> x = Numbers(value, path);
  return {x[0], x[1], x[2]};
}

bool Boolean(const json& value, const std::string& path) {
  if (!value.is_boolean()) {
    Fail(path, "must be true or false");
  }
  return value.get<bool>();
}

std::string MaterialName(const json& value, const std::string& path,
                         const std::vector<ZqMaterialConfig>& materials) {
  const std::string name = String(value, path);
  std::vector<std::string> names;
  for (const auto& material : materials) {
    if (material.name == name) {
      return name;
    }
    names.push_back(material.name);
  }
  Fail(path, "unknown material \"" + name + "\"; allowed: " + ZqQuotedNames(names));
}

} // namespace ZqConfigFields
