#include "zqxrays/app/config/ProcessKind.hh"

const char* ZqSettingKindName(ZqSettingKind kind) {
  switch (kind) {
  case ZqSettingKind::Bool:
    return "true or false";
  case ZqSettingKind::Integer:
    return "an integer";
  case ZqSettingKind::Number:
    return "a number";
  case ZqSettingKind::String:
    return "a string";
  }
  return "";
}

bool ZqSettingMatches(const nlohmann::json& value, ZqSettingKind kind) {
  switch (kind) {
  case ZqSettingKind::Bool:
    return value.is_boolean();
  case ZqSettingKind::Integer:
    return value.is_number_integer() && value.get<long long>() >= std::numeric_limits<int>::min() &&
           value.get<long long>() <= std::numeric_limits<int>::max();
  case ZqSettingKind::Number:
    return value.is_number();
  case ZqSettingKind::String:
    return value.is_string();
  }
  return false;
}
