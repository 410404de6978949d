// What the reader of a configuration knows of a process type: the settings it
// accepts (key, kind and bounds, checked before anything is built), whether it
// has an energy unit of its own (an `energy_scaled` histogram) and the checks
// its family makes of the whole configuration once it is read. The reader
// finds a type's kind through ZqProcessKinds and knows no process by name; the
// process families register their kinds with their plugs (factories/).
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

struct ZqLayerConfig;
struct ZqProcessConfig;
struct ZqRunConfig;
struct ZqStackMixtureConfig;

enum class ZqSettingKind { Bool, Integer, Number, String };

// A setting: its key, its kind and, for numbers, the allowed range.
struct ZqSettingSpec {
  std::string key;
  ZqSettingKind kind;
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
};

// What a family checks of a configuration that holds one of its entries (the
// materials its process reads, the geometry it needs), after every block has
// been read. A failure is thrown as a ZqConfigError that names the field.
using ZqConfigCheck = std::function<void(const ZqProcessConfig& entry, const ZqRunConfig& config)>;

// For stack radiators: whether the entry is the stack radiator whose envelope
// a layer is, and the mixture of that layer's material "stack mixture" (a
// setting the mixture cannot be made of is thrown as a ZqConfigError).
struct ZqStackMixturePlug {
  std::function<bool(const ZqProcessConfig& entry, const ZqLayerConfig& layer)> radiatorOf;
  std::function<ZqStackMixtureConfig(const ZqProcessConfig& entry, const ZqRunConfig& config)>
      mixture;
};

struct ZqProcessKind {
  std::vector<ZqSettingSpec> settings;
  bool energyScaled = false; // has an energy unit of its own
  ZqConfigCheck check;       // optional
  std::optional<ZqStackMixturePlug> stackMixture;
};

// The process types a configuration may name.
class ZqProcessKinds {
public:
  virtual ~ZqProcessKinds() = default;
  // The kind of a type, or null.
  virtual const ZqProcessKind* FindKind(const std::string& type) const = 0;
  // The registered types, comma separated in name order, for messages.
  virtual std::string AllowedTypes() const = 0;
};

// The name of a setting kind as messages print it ("a number", ...).
const char* ZqSettingKindName(ZqSettingKind kind);
// Whether a JSON value is of the kind (an integer counts as a number).
bool ZqSettingMatches(const nlohmann::json& value, ZqSettingKind kind);
