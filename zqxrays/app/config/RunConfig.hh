// The description of a zqxrays run, read from its JSON configuration and
// checked field by field before anything is built. Values are held in internal
// units (MeV, mm, ns; densities in CLHEP units) whatever unit the config key
// states.
#pragma once

#include "zqxrays/app/config/ConfigError.hh"
#include "zqxrays/app/config/GunConfig.hh"
#include "zqxrays/app/config/HistogramSettings.hh"
#include "zqxrays/app/config/OpticalPhotonSettings.hh"
#include "zqxrays/app/config/OutputSettings.hh"
#include "zqxrays/binding/support/Types.hh"
#include "zqxrays/host/SteppingManager.hh"
#include "zqxrays/host/transport/LayerResponse.hh"
#include "zqxrays/host/transport/TransportSettings.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

class ZqProcessKinds;

// The program's bounds on what a configuration may ask for (the README lists
// them): beyond them a run could not be computed in finite numbers or memory.
struct ZqRunLimits {
  static constexpr double kMaxGunEnergy = 1.0e20;    // MeV
  static constexpr double kMinPhotonEnergy = 1.0e-9; // MeV (1 meV), of optical and X-ray data
  static constexpr double kMaxPhotonEnergy = 1.0e3;  // MeV (1e9 eV)
  // The energies of optical property vectors: optical photons carry 1.2 to 12 eV.
  static constexpr double kMinOpticalEnergy = 1.0e-7;       // MeV (0.1 eV)
  static constexpr double kMaxOpticalEnergy = 1.0e-4;       // MeV (100 eV)
  static constexpr double kMaxMagnitude = 1.0e154;          // any number: its square stays finite
  static constexpr int kMaxIonZ = 120;                      // the gun's ions; the largest charge
  static constexpr std::size_t kMaxProcessNameLength = 100; // it names output files
  // Bytes of an output file's name: within every file system's 255, with room
  // for the hidden temporary name of a figure drawn from it.
  static constexpr std::size_t kMaxFileNameLength = 200;
  static constexpr int kDefaultCerenkovPhotonsPerStep = 100000;
  static constexpr int kMaxCerenkovPhotonsPerStep = 1000000;
  static constexpr double kRadiatorTolerance = 1.0e-3; // relative, stack against envelope
  static constexpr double kMaxRiseToDecay = 100.0;     // scintillation rise time / decay time
  static constexpr double kMinRangeFraction = 1.0e-3;  // of the range per step: bounds the steps
};

// A property vector: abscissae (photon energies, or deposited energies for the
// per-particle yields) in MeV and the values in the property's own unit.
struct ZqPropertyVectorConfig {
  std::vector<double> energies;
  std::vector<double> values;
};

enum class ZqMaterialSource { Nist, Formula, Element };

struct ZqMaterialConfig {
  std::string field; // path of the entry, for messages of later stages
  ZqMaterialSource source = ZqMaterialSource::Nist;
  std::string name;    // the material's name: the NIST name itself for NIST materials
  std::string formula; // chemical formula, or the element symbol
  double density = 0.0;
  ZqState state = kStateUndefined;
  std::map<std::string, ZqPropertyVectorConfig> vectors;
  std::map<std::string, double> constants;
  std::optional<double> birksConstant; // mm/MeV
};

// The finish of one face of a layer for the optical photons.
struct ZqSurfaceConfig {
  std::string field;
  bool mirror = false;                 // a mirror; otherwise a ground interface
  ZqPropertyVectorConfig reflectivity; // mirror: 0 to 1 over photon energy (MeV)
  double sigmaAlpha = 0.0;             // ground: width of the facets' tilt, rad
};

// The material "stack mixture" of an XTR stack radiator's layer: the plate
// and gas materials mixed by mass at the stack's mean density (see
// ZqBuildStackMixture), read from the radiator's settings.
struct ZqStackMixtureConfig {
  std::string plate; // configuration names of the materials
  std::string gas;
  double plateThickness = 0.0; // mm
  double gasThickness = 0.0;   // mm
  std::string radiator;        // the radiator's field, e.g. "processes[0]"
};

// The layer material that stands for the stack of the layer's radiator.
inline constexpr const char* kZqStackMixture = "stack mixture";

struct ZqLayerConfig {
  std::string field;
  std::string name; // "layer<i>" when not given; processes find their layer by it
  std::string material;
  double thickness = 0.0;               // mm
  std::string region;                   // empty: none
  bool sensitive = false;               // read out: deposited energy per event
  bool photodetector = false;           // read out: optical photons detected per event
  std::optional<ZqSurfaceConfig> front; // the face towards -z
  std::optional<ZqSurfaceConfig> back;  // the face towards +z
  // Sensitive layers: the straggling model (none: PAI for gases, Landau
  // otherwise) and the chamber read-out, whose W and Fano factor default to
  // the material's (pure noble gases) at set-up.
  std::optional<ZqLayerResponse::Straggling> straggling;
  struct Readout {
    std::optional<double> w; // MeV
    std::optional<double> fano;
    double gain = 1.0;
    std::optional<double> theta;
    double noise = 0.0; // electrons
  };
  std::optional<Readout> readout;
  // With the material "stack mixture": what its mixture is made of.
  std::optional<ZqStackMixtureConfig> stackMixture;
};

struct ZqWorldConfig {
  std::string material;
  CLHEP::Hep3Vector size;            // full lengths, mm
  std::optional<double> firstLayerZ; // mm; the layers are centred on z = 0 when not given
};

struct ZqProcessConfig {
  std::string field;
  std::string type;
  std::string name; // the process name; the type when not given
  int verbose = 0;
  nlohmann::json settings; // the type's own keys only, checked against its kind
  ZqHistogramSettings histograms;
};

// The `stepping` block: the step limit of the continuous energy loss of
// charged particles (ZqSteppingManager::SetRangeStepLimit).
struct ZqSteppingConfig {
  double rangeFraction = ZqSteppingManager::kDefaultRangeFraction; // of the residual range
  double finalRange = ZqSteppingManager::kDefaultFinalRange;       // mm
};

struct ZqRunConfig {
  std::vector<ZqMaterialConfig> materials;
  ZqWorldConfig world;
  std::vector<ZqLayerConfig> layers;
  ZqGunConfig gun;
  std::vector<ZqProcessConfig> processes;
  CLHEP::Hep3Vector magneticField; // uniform over the world, internal units (1 tesla = 0.001)
  ZqTransportSettings transport;
  ZqSteppingConfig stepping;
  int events = 100;
  long seed = 12345;
  ZqOutputSettings output;
  ZqOpticalPhotonSettings opticalPhotons;
  nlohmann::json document; // the configuration as read
};

// Reads and checks a configuration. Returns the first bad field, or nothing
// with `config` filled.
std::optional<ZqConfigError> ZqParseRunConfig(const nlohmann::json& document,
                                              const ZqProcessKinds& kinds, ZqRunConfig& config);
// The same from the JSON text: syntax errors, numbers beyond the range of a
// double and keys given twice in one object are reported with the field (or
// the byte position when no field is known yet). `source` names the text in
// messages.
std::optional<ZqConfigError> ZqParseRunConfigText(const std::string& text,
                                                  const std::string& source,
                                                  const ZqProcessKinds& kinds, ZqRunConfig& config);
// The same from a file: unreadable files and folders are reported too.
std::optional<ZqConfigError> ZqReadRunConfig(const std::string& path, const ZqProcessKinds& kinds,
                                             ZqRunConfig& config);

// The names of the configuration's layers for which role(layer) holds, in
// order (the sensitive ones, say).
template <class Role>
std::vector<std::string> ZqLayerNamesWhere(const ZqRunConfig& config, Role role) {
  std::vector<std::string> names;
  for (const ZqLayerConfig& layer : config.layers) {
    if (role(layer)) {
      names.push_back(layer.name);
    }
  }
  return names;
}

// The entry of the process of this name (std::out_of_range if none).
const ZqProcessConfig& ZqProcessEntry(const ZqRunConfig& config, const std::string& name);

// Names of materials, layers or regions for a message, each quoted (material
// names hold commas: "Air, Dry (near sea level)") and comma separated.
std::string ZqQuotedNames(const std::vector<std::string>& names);

// A process name reduced to [A-Za-z0-9_-] (every other character becomes '_'),
// fit to be part of a file name.
std::string ZqSanitizedName(const std::string& name);

// The files a run names after a process, "<process>_<histogram>.csv" (energy,
// angle, time, energy_scaled), and after a read-out layer,
// "layer_<layer>_<histogram>.csv" (deposit, xtr_absorbed, detected), the names
// reduced as above. The reader keeps each to ZqRunLimits::kMaxFileNameLength.
std::string ZqProcessFileName(const std::string& process, const std::string& histogram);
std::string ZqLayerFileName(const std::string& layer, const std::string& histogram);
