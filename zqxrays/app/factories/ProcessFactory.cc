/*
 * Fills a map from type name to entry when the registry is constructed, then answers lookups by
 * type name. Each family adds its entries through Register, and since no two use the same type
 * name, the order of the calls does not matter. A new family needs a declaration and a call here.
 * The two free functions serve the check of settings: one tests a JSON value against a kind, the
 * other words that kind for messages.
 */
#include "zqxrays/app/factories/ProcessFactory.hh"

#include "zqxrays/binding/process/VProcess.hh"

#include <limits>

// One registration function per process family, each in its own file.
void ZqRegisterCerenkovFactory(ZqProcessFactory& factory);
void ZqRegisterScintillationFactory(ZqProcessFactory& factory);
void ZqRegisterSynchrotronFactory(ZqProcessFactory& factory);
void ZqRegisterTransitionRadiationFactory(ZqProcessFactory& factory);
void ZqRegisterXTRFactory(ZqProcessFactory& factory);

ZqProcessFactory::ZqProcessFactory() {
  ZqRegisterCerenkovFactory(*this);
  ZqRegisterScintillationFactory(*this);
  ZqRegisterSynchrotronFactory(*this);
  ZqRegisterTransitionRadiationFactory(*this);
  ZqRegisterXTRFactory(*this);
}

void ZqProcessFactory::Register(const std::string& type, ZqProcessFactoryEntry entry) {
  // A second registration under the same name replaces the first without a message.
  fEntries[type] = std::move(entry);
}

const ZqProcessFactoryEntry* ZqProcessFactory::Find(const std::string& type) const {
  const auto it = fEntries.find(type);
  return it == fEntries.end() ? nullptr : &it->second;
}

std::string ZqProcessFactory::AllowedTypes() const {
  std::string names;
  for (const auto& [type, entry] : fEntries) {
    names += (names.empty() ? "" : ", ") + type;
  }
  return names;
}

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
    // The range is tested as long long, before a builder reads an int: 3000000000 is an integer
    // but is refused, and 2.0 fails the first test.
    return value.is_number_integer() && value.get<long long>() >= std::numeric_limits<int>::min() &&
           value.get<long long>() <= std::numeric_limits<int>::max();
  case ZqSettingKind::Number:
    return value.is_number();
  case ZqSettingKind::String:
    return value.is_string();
  }
  return false;
}
