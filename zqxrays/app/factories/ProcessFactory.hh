// The registry of the process types a run configuration may name: one plug
// per type, registered by its family. A plug holds what the reader of the
// configuration knows of the type (its settings with kinds and bounds, its
// family's checks of the configuration: ZqProcessKind), its builder, its
// default histogram axes, its set-up warnings and its energy unit. One
// registration function per process family (e.g. ZqRegisterCerenkovFactory in
// factories/CerenkovFactory.cc) fills the registry; ZqProcessFactory's
// constructor calls them all.
#pragma once

#include "zqxrays/app/config/ConfigError.hh"
#include "zqxrays/app/config/ProcessKind.hh"

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZqEmSaturation;
class ZqGunPath;
class ZqLayeredDetector;
class ZqLogicalVolume;
class ZqRegion;
class ZqSetUpView;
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

// Builds a process of the given name from settings already checked against the
// plug's list. A setting it cannot use is thrown as a ZqConfigError whose field
// is the setting's key (e.g. {"gas_material", "no material named ...; allowed:
// ..."}), so that the message can name the whole field; null means that the
// host refused the process (its report says why).
using ZqProcessBuilder = std::function<std::unique_ptr<ZqVProcess>(
    const std::string& name, const nlohmann::json& settings, const ZqProcessContext& context)>;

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

struct ZqProcessPlug {
  ZqProcessKind kind; // its energyScaled is set on registration from energyScale
  ZqProcessBuilder build;
  ZqSetUpWarnings warnings;              // optional
  ZqEnergyScale energyScale;             // optional
  std::string energyScaleName;           // what the unit is called, e.g. "critical energy"
  ZqHistogramDefaults histogramDefaults; // optional
  ZqHardestPhotons hardestPhotons;       // optional: none for processes of soft photons
};

class ZqProcessFactory final : public ZqProcessKinds {
public:
  // A registry holding every process family of the library.
  ZqProcessFactory();

  void Register(const std::string& type, ZqProcessPlug plug);
  // The plug of a type, or null.
  const ZqProcessPlug* Find(const std::string& type) const;
  const ZqProcessKind* FindKind(const std::string& type) const override;
  std::string AllowedTypes() const override;

private:
  std::map<std::string, ZqProcessPlug> fPlugs;
};

// The axes of every process of a run, in configuration order: the generic
// axes narrowed by the process's plug, with its `histograms` settings
// applied. Fails on a setting that makes an axis unusable, naming its field.
std::optional<ZqConfigError> ZqRunHistogramAxes(const ZqRunConfig& config, const ZqSetUpView& setup,
                                                const ZqProcessFactory& factory,
                                                std::vector<ZqHistogramAxes>& axes);
