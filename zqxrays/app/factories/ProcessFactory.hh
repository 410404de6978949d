// The registry of the process types a run configuration may name. Each entry
// lists the settings its type accepts (key and kind, checked before anything is
// built) and a builder that turns validated settings into a process. One
// registration function per process family (e.g. ZqRegisterCerenkovFactory in
// host/CerenkovFactory.cc) fills the registry; ZqProcessFactory's constructor
// calls them all.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ZqEmSaturation;
class ZqGunPath;
class ZqLayeredDetector;
class ZqLogicalVolume;
class ZqRegion;
class ZqVProcess;
struct ZqHistogramAxes;
struct ZqProcessConfig;
struct ZqRecordedSecondary;
struct ZqRunConfig;

// What a builder may use: the whole run description, the built geometry (the
// layers' volumes and the regions by their configuration names) and the
// materials' Birks constants. All materials exist, with their properties, when
// a builder runs. A process that owns a volume (an XTR radiator envelope)
// takes it with detector.ReleaseLogicalVolume.
struct ZqProcessContext {
  const ZqRunConfig& config;
  ZqLayeredDetector& detector;
  const std::map<std::string, ZqLogicalVolume*>& layers;
  const std::map<std::string, const ZqRegion*>& regions;
  ZqEmSaturation& saturation;
};

enum class ZqSettingKind { Bool, Integer, Number, String };

// A setting: its key, its kind and, for numbers, the allowed range.
struct ZqSettingSpec {
  std::string key;
  ZqSettingKind kind;
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
};

// Builds a process of the given name from settings already checked against the
// entry's list. On failure returns null and says why in `error`, starting with
// the setting concerned as "key: " (e.g. "gas_material: no material named ...;
// allowed: ..."), so that the message can name the whole field.
using ZqProcessBuilder = std::function<std::unique_ptr<ZqVProcess>(
    const std::string& name, const nlohmann::json& settings, const ZqProcessContext& context,
    std::string& error)>;

// The natural energy unit of one photon of a process (MeV), from what the run
// recorded of its creation and the configuration: for synchrotron radiation the
// critical energy of the emitter at that step. The summary then histograms the
// photon energies in this unit as well.
using ZqEnergyScale =
    std::function<double(const ZqRecordedSecondary& photon, const ZqRunConfig& config)>;

// Narrows the generic default histogram axes (ZqGenericHistogramAxes) to what
// the built process can emit, from its tables, the configuration and the path
// of the gun's particle; sets the energy_scaled axis of a process with an
// energy scale.
using ZqHistogramDefaults = std::function<void(const ZqVProcess& process, const ZqRunConfig& config,
                                               const ZqGunPath& path, ZqHistogramAxes& axes)>;

// What a process entry of a run foresees at set-up as a result that the
// configuration makes wrong or empty: each a message for the entry's field.
using ZqSetUpWarnings = std::function<std::vector<std::string>(const ZqProcessConfig& entry,
                                                               const ZqRunConfig& config)>;

// The photon energy (MeV) that at most one in a million of the process's
// photons exceeds in the run of a configuration, for the set-up's warning
// about photons that the X-ray transport cannot follow.
using ZqHardestPhotons = std::function<double(const ZqRunConfig& config)>;

struct ZqProcessFactoryEntry {
  std::vector<ZqSettingSpec> settings;
  ZqProcessBuilder build;
  ZqSetUpWarnings warnings;              // optional
  ZqEnergyScale energyScale;             // optional
  std::string energyScaleName;           // what the unit is called, e.g. "critical energy"
  ZqHistogramDefaults histogramDefaults; // optional
  ZqHardestPhotons hardestPhotons;       // optional: none for processes of soft photons
};

class ZqProcessFactory {
public:
  // A registry holding every process family of the library.
  ZqProcessFactory();

  void Register(const std::string& type, ZqProcessFactoryEntry entry);
  // The entry of a type, or null.
  const ZqProcessFactoryEntry* Find(const std::string& type) const;
  // The registered types, comma separated in name order, for messages.
  std::string AllowedTypes() const;

private:
  std::map<std::string, ZqProcessFactoryEntry> fEntries;
};

// The name of a setting kind as messages print it ("a number", ...).
const char* ZqSettingKindName(ZqSettingKind kind);
// Whether a JSON value is of the kind (an integer counts as a number).
bool ZqSettingMatches(const nlohmann::json& value, ZqSettingKind kind);
