#include "zqxrays/app/config/RunConfig.hh"

#include "zqxrays/app/config/ConfigFields.hh"
#include "zqxrays/app/config/NistNames.hh"
#include "zqxrays/app/config/ProcessKind.hh"
#include "zqxrays/app/config/PropertyChecks.hh"
#include "zqxrays/app/config/TrackingSax.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/host/transport/OpticalRayleigh.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using json = nlohmann::json;

using ZqPhysicalConstants::kElectronVolt;
using ZqPhysicalConstants::kTesla;
const double kGramPerCm3 = CLHEP::g / CLHEP::cm3; // density unit of the configs
// Keys that every process entry accepts; Process adds the settings of its factory entry and the
// histograms block.
constexpr const char* kProcessCommonKeys[] = {"type", "name", "verbose"};

using namespace ZqConfigFields;

std::string KeysOf(const std::map<std::string, const char*>& keys) {
  std::vector<std::string> names;
  for (const auto& entry : keys) {
    names.push_back(entry.first);
  }
  return List(names);
}

// A unit vector from any finite non-zero one: scaled by its largest component
// first, so that neither [0, 0, 1e200] nor [0, 0, 1e-200] loses its norm.
CLHEP::Hep3Vector Direction(const json& value, const std::string& path) {
  if (!value.is_array() || value.size() != 3) {
    Fail(path, "must be an array of 3 numbers");
  }
  CLHEP::Hep3Vector direction;
  double largest = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Finite instead of Number, as components beyond the usual magnitude limit are welcome here:
    // only their ratios count.
    direction[static_cast<int>(i)] = Finite(value[i], Index(path, i));
    largest = std::max(largest, std::abs(direction[static_cast<int>(i)]));
  }
  // Without this the division below would give NaN. For [3, 0, 4] the largest is 4, the scaled
  // vector [0.75, 0, 1] has norm 1.25, and the result is [0.6, 0, 0.8].
  if (largest == 0.0) {
    Fail(path, "must not be the zero vector");
  }
  direction /= largest;
  return direction.unit();
}

ZqState State(const json& value, const std::string& path) {
  static const std::map<std::string, ZqState> states = {
      {"solid", kStateSolid}, {"liquid", kStateLiquid}, {"gas", kStateGas}};
  // A value that is not a string is treated as not found, so it gets the message with the allowed
  // states instead of an exception from get.
  const auto it = value.is_string() ? states.find(value.get<std::string>()) : states.end();
  if (it == states.end()) {
    Fail(path, "unknown state; allowed: gas, liquid, solid");
  }
  return it->second;
}

ZqPropertyVectorConfig PropertyVector(const json& value, const std::string& path,
                                      const std::string& key, const std::string& abscissa) {
  CheckKeys(value, path, std::vector<std::string>{abscissa, "values"});
  ZqPropertyVectorConfig vector;
  vector.energies = Numbers(Require(value, path, abscissa), Join(path, abscissa));
  vector.values = Numbers(Require(value, path, "values"), Join(path, "values"));
  if (const auto problem = ZqCheckPropertyVector(key, vector.energies, vector.values)) {
    Fail(Within(path, problem->where), problem->message);
  }
  const double unit = abscissa == "energies_eV" ? kElectronVolt : 1.0;
  for (double& energy : vector.energies) {
    energy *= unit;
  }
  return vector;
}

// RAYLEIGH of aerogel from its clarity coefficient C (um^4/cm): the lengths
// lambda^4 / C at the given photon energies.
ZqPropertyVectorConfig AerogelRayleigh(const json& value, const std::string& path) {
  const double clarity =
      Positive(value.at("aerogel_clarity_um4_per_cm"), Join(path, "aerogel_clarity_um4_per_cm"));
  const std::vector<double> energies =
      Numbers(Require(value, path, "energies_eV"), Join(path, "energies_eV"));
  json points = {{"energies_eV", value.at("energies_eV")}, {"values", json::array()}};
  for (const double energy : energies) {
    points["values"].push_back(ZqAerogelRayleighLength(clarity, energy * kElectronVolt));
  }
  return PropertyVector(points, path, "RAYLEIGH", "energies_eV");
}

// RAYLEIGH given by its lengths ("values") or by aerogel's clarity.
ZqPropertyVectorConfig Rayleigh(const json& value, const std::string& path) {
  CheckKeys(value, path,
            std::vector<std::string>{"energies_eV", "values", "aerogel_clarity_um4_per_cm"});
  const bool clarity = value.contains("aerogel_clarity_um4_per_cm");
  if (clarity == value.contains("values")) {
    Fail(path, "give exactly one of values, aerogel_clarity_um4_per_cm");
  }
  return clarity ? AerogelRayleigh(value, path)
                 : PropertyVector(value, path, "RAYLEIGH", "energies_eV");
}

ZqMaterialConfig Material(const json& value, const std::string& path) {
  CheckKeys(value, path,
            std::vector<std::string>{"nist", "name", "formula", "element", "density_g_cm3", "state",
                                     "properties", "constants", "birks_mm_MeV"});
  ZqMaterialConfig material;
  material.field = path;
  const int sources =
      value.contains("nist") + value.contains("formula") + value.contains("element");
  if (sources != 1) {
    Fail(path, "give exactly one of nist, formula, element");
  }
  if (value.contains("nist")) {
    material.source = ZqMaterialSource::Nist;
    material.name = String(value.at("nist"), Join(path, "nist"));
    if (ZqMaterial::FindNistName(material.name).empty()) {
      Fail(Join(path, "nist"), ZqUnknownNistName(material.name) + " (zqxrays materials lists all)");
    }
    for (const char* key : {"name", "density_g_cm3"}) {
      if (value.contains(key)) {
        Fail(Join(path, key), "not allowed with nist (the NIST list gives name and density)");
      }
    }
    if (value.contains("state")) {
      material.state = State(value.at("state"), Join(path, "state"));
    }
  } else {
    const bool formula = value.contains("formula");
    material.source = formula ? ZqMaterialSource::Formula : ZqMaterialSource::Element;
    const char* key = formula ? "formula" : "element";
    material.formula = String(value.at(key), Join(path, key));
    material.name = String(Require(value, path, "name"), Join(path, "name"));
    material.state = State(Require(value, path, "state"), Join(path, "state"));
    if (formula || value.contains("density_g_cm3")) {
      material.density =
          Positive(Require(value, path, "density_g_cm3"), Join(path, "density_g_cm3")) *
          kGramPerCm3;
    }
  }
  if (value.contains("properties")) {
    const std::string propertiesPath = Join(path, "properties");
    RequireObject(value.at("properties"), propertiesPath);
    for (const auto& item : value.at("properties").items()) {
      const auto known = ZqPropertyVectorKeys().find(item.key());
      if (known == ZqPropertyVectorKeys().end()) {
        Fail(Join(propertiesPath, item.key()),
             "unknown property; allowed: " + KeysOf(ZqPropertyVectorKeys()));
      }
      const std::string vectorPath = Join(propertiesPath, item.key());
      material.vectors[item.key()] =
          item.key() == "RAYLEIGH"
              ? Rayleigh(item.value(), vectorPath)
              : PropertyVector(item.value(), vectorPath, item.key(), known->second);
    }
  }
  if (value.contains("constants")) {
    const std::string constantsPath = Join(path, "constants");
    CheckKeys(value.at("constants"), constantsPath, ZqConstantPropertyKeys());
    for (const auto& item : value.at("constants").items()) {
      const std::string constantPath = Join(constantsPath, item.key());
      const double constant = Number(item.value(), constantPath);
      if (const auto problem = ZqCheckConstantProperty(item.key(), constant)) {
        Fail(Within(constantPath, problem->where), problem->message);
      }
      material.constants[item.key()] = constant;
    }
  }
  if (value.contains("birks_mm_MeV")) {
    const double birks = Number(value.at("birks_mm_MeV"), Join(path, "birks_mm_MeV"));
    if (birks < 0.0) {
      Fail(Join(path, "birks_mm_MeV"), "must be 0 or more");
    }
    material.birksConstant = birks;
  }
  return material;
}

std::vector<ZqMaterialConfig> Materials(const json& value, const std::string& path) {
  if (!value.is_array() || value.empty()) {
    Fail(path, "must be a non-empty array of materials");
  }
  std::vector<ZqMaterialConfig> materials;
  std::set<std::string> names;
  for (std::size_t i = 0; i < value.size(); ++i) {
    materials.push_back(Material(value[i], Index(path, i)));
    if (materials.back().name == kZqStackMixture) {
      Fail(Index(path, i) + ".name", "\"stack mixture\" is the material a stack radiator's layer "
                                     "takes from its plates and gaps; choose another name");
    }
    if (!names.insert(materials.back().name).second) {
      Fail(Index(path, i), "a second material named \"" + materials.back().name + "\"");
    }
  }
  return materials;
}

ZqWorldConfig World(const json& value, const std::string& path,
                    const std::vector<ZqMaterialConfig>& materials) {
  CheckKeys(value, path, std::vector<std::string>{"material", "size_mm", "first_layer_z_mm"});
  ZqWorldConfig world;
  world.material =
      MaterialName(Require(value, path, "material"), Join(path, "material"), materials);
  const std::string sizePath = Join(path, "size_mm");
  world.size = Vector3(Require(value, path, "size_mm"), sizePath);
  // Vector3 accepts any sign, so each edge is checked here and reported by its index, such as
  // world.size_mm[2].
  for (int i = 0; i < 3; ++i) {
    if (world.size[i] <= 0.0) {
      Fail(Index(sizePath, i), "must be greater than 0");
    }
  }
  // Without this key the configuration keeps the initial value of firstLayerZ.
  if (value.contains("first_layer_z_mm")) {
    world.firstLayerZ = Number(value.at("first_layer_z_mm"), Join(path, "first_layer_z_mm"));
  }
  return world;
}

ZqLayerConfig::Readout ReadoutSettings(const json& value, const std::string& path) {
  RequireObject(value, path);
  CheckKeys(value, path,
            std::vector<std::string>{"w_eV", "fano", "gain", "polya_theta", "noise_electrons"});
  ZqLayerConfig::Readout readout;
  if (value.contains("w_eV")) {
    readout.w = Positive(value.at("w_eV"), Join(path, "w_eV")) * 1.0e-6;
  }
  if (value.contains("fano")) {
    const double fano = NotNegative(value.at("fano"), Join(path, "fano"));
    if (fano > 1.0) {
      Fail(Join(path, "fano"), "must be at most 1 (1: Poisson statistics of the pairs)");
    }
    readout.fano = fano;
  }
  if (value.contains("gain")) {
    readout.gain = Positive(value.at("gain"), Join(path, "gain"));
    if (!value.contains("polya_theta")) {
      Fail(Join(path, "polya_theta"), "required with a gain: the Polya parameter of the "
                                      "avalanches (relative gain variance 1 / (1 + theta))");
    }
  }
  if (value.contains("polya_theta")) {
    readout.theta = Positive(value.at("polya_theta"), Join(path, "polya_theta"));
  }
  if (value.contains("noise_electrons")) {
    readout.noise = NotNegative(value.at("noise_electrons"), Join(path, "noise_electrons"));
  }
  return readout;
}

// A finish of a layer's face: {"type": "mirror", "reflectivity": {...}} or
// {"type": "ground", "sigma_alpha_deg": ...}.
ZqSurfaceConfig Surface(const json& value, const std::string& path) {
  RequireObject(value, path);
  const json& type = Require(value, path, "type");
  ZqSurfaceConfig surface;
  surface.field = path;
  if (type == "mirror") {
    CheckKeys(value, path, std::vector<std::string>{"type", "reflectivity"});
    surface.mirror = true;
    surface.reflectivity =
        PropertyVector(Require(value, path, "reflectivity"), Join(path, "reflectivity"),
                       "REFLECTIVITY", "energies_eV");
  } else if (type == "ground") {
    CheckKeys(value, path, std::vector<std::string>{"type", "sigma_alpha_deg"});
    const std::string width = Join(path, "sigma_alpha_deg");
    const double degrees = Number(Require(value, path, "sigma_alpha_deg"), width);
    if (!(degrees >= 0.0 && degrees <= 90.0)) {
      Fail(width, "must be from 0 to 90 (degrees)");
    }
    surface.sigmaAlpha = degrees * CLHEP::deg;
  } else {
    Fail(Join(path, "type"), "unknown surface; allowed: mirror, ground");
  }
  return surface;
}

std::vector<ZqLayerConfig> Layers(const json& value, const std::string& path,
                                  const std::vector<ZqMaterialConfig>& materials) {
  if (!value.is_array()) {
    Fail(path, "must be an array of layers");
  }
  std::vector<ZqLayerConfig> layers;
  std::set<std::string> names;
  std::set<std::string> readOutNames; // as they appear in file and column names
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string layerPath = Index(path, i);
    const json& entry = value[i];
    CheckKeys(entry, layerPath,
              std::vector<std::string>{"name", "material", "thickness_mm", "region", "sensitive",
                                       "photodetector", "straggling", "readout", "surfaces"});
    ZqLayerConfig layer;
    layer.field = layerPath;
    layer.name = entry.contains("name") ? String(entry.at("name"), Join(layerPath, "name"))
                                        : "layer" + std::to_string(i);
    if (!names.insert(layer.name).second) {
      Fail(Join(layerPath, "name"), "a second layer named \"" + layer.name + "\"");
    }
    const json& material = Require(entry, layerPath, "material");
    layer.material = material == kZqStackMixture
                         ? kZqStackMixture
                         : MaterialName(material, Join(layerPath, "material"), materials);
    layer.thickness =
        Positive(Require(entry, layerPath, "thickness_mm"), Join(layerPath, "thickness_mm"));
    if (entry.contains("region")) {
      layer.region = String(entry.at("region"), Join(layerPath, "region"));
    }
    if (entry.contains("sensitive")) {
      layer.sensitive = Boolean(entry.at("sensitive"), Join(layerPath, "sensitive"));
    }
    if (entry.contains("photodetector")) {
      layer.photodetector = Boolean(entry.at("photodetector"), Join(layerPath, "photodetector"));
      for (const auto& material : materials) {
        if (layer.photodetector && material.name == layer.material &&
            material.vectors.count("EFFICIENCY") == 0) {
          Fail(Join(layerPath, "photodetector"), "the layer's material \"" + layer.material +
                                                     "\" has no EFFICIENCY property (" +
                                                     material.field + ".properties)");
        }
      }
    }
    for (const char* key : {"straggling", "readout"}) {
      if (entry.contains(key) && !layer.sensitive) {
        Fail(Join(layerPath, key), "only for a sensitive layer (\"sensitive\": true)");
      }
    }
    if (entry.contains("straggling")) {
      const json& kind = entry.at("straggling");
      if (kind == "pai") {
        layer.straggling = ZqLayerResponse::Straggling::kPai;
      } else if (kind == "landau") {
        layer.straggling = ZqLayerResponse::Straggling::kLandau;
      } else {
        Fail(Join(layerPath, "straggling"), "must be one of: pai, landau");
      }
    }
    if (entry.contains("readout")) {
      layer.readout = ReadoutSettings(entry.at("readout"), Join(layerPath, "readout"));
    }
    if (entry.contains("surfaces")) {
      const std::string surfacesPath = Join(layerPath, "surfaces");
      const json& surfaces = entry.at("surfaces");
      CheckKeys(surfaces, surfacesPath, std::vector<std::string>{"front", "back"});
      if (surfaces.contains("front")) {
        layer.front = Surface(surfaces.at("front"), Join(surfacesPath, "front"));
        if (!layers.empty() && layers.back().back) {
          Fail(layer.front->field, "the boundary already has a surface (" +
                                       layers.back().back->field +
                                       "): give one surface per boundary");
        }
      }
      if (surfaces.contains("back")) {
        layer.back = Surface(surfaces.at("back"), Join(surfacesPath, "back"));
      }
    }
    if ((layer.sensitive || layer.photodetector) &&
        !readOutNames.insert(ZqSanitizedName(layer.name)).second) {
      Fail(Join(layerPath, "name"), "\"" + layer.name +
                                        "\" clashes with an earlier read-out layer's name (names "
                                        "must differ in their letters, digits, '_' and '-')");
    }
    layers.push_back(layer);
  }
  return layers;
}

ZqScattering Scattering(const json& value, const std::string& path) {
  static const std::map<std::string, ZqScattering> kinds = {{"followed", ZqScattering::kFollowed},
                                                            {"removed", ZqScattering::kRemoved},
                                                            {"off", ZqScattering::kOff}};
  // As in State, a value of another type counts as not found and gets the list of allowed words.
  const auto it = value.is_string() ? kinds.find(value.get<std::string>()) : kinds.end();
  if (it == kinds.end()) {
    Fail(path, "must be one of: followed, removed, off");
  }
  return it->second;
}

ZqTransportSettings Transport(const json& value, const std::string& path,
                              const std::vector<ZqLayerConfig>& layers) {
  CheckKeys(value, path,
            std::vector<std::string>{"xrays", "compton", "rayleigh", "fluorescence", "optical",
                                     "optical_boundaries", "max_optical_bounces"});
  ZqTransportSettings transport;
  if (value.contains("xrays")) {
    transport.xrays = Boolean(value.at("xrays"), Join(path, "xrays"));
  }
  if (value.contains("compton")) {
    transport.compton = Scattering(value.at("compton"), Join(path, "compton"));
  }
  if (value.contains("rayleigh")) {
    transport.rayleigh = Scattering(value.at("rayleigh"), Join(path, "rayleigh"));
  }
  if (value.contains("fluorescence")) {
    transport.fluorescence = Boolean(value.at("fluorescence"), Join(path, "fluorescence"));
  }
  if (value.contains("optical")) {
    transport.optical = Boolean(value.at("optical"), Join(path, "optical"));
  }
  if (value.contains("optical_boundaries")) {
    transport.opticalBoundaries =
        Boolean(value.at("optical_boundaries"), Join(path, "optical_boundaries"));
  }
  if (value.contains("max_optical_bounces")) {
    transport.maxOpticalBounces =
        Integer(value.at("max_optical_bounces"), Join(path, "max_optical_bounces"), 1, 1000000000);
  }
  for (const ZqLayerConfig& layer : layers) {
    if (layer.photodetector && !transport.optical) {
      Fail(Join(path, "optical"), "must be true with a photodetector layer (" + layer.field + ")");
    }
    for (const auto* surface : {&layer.front, &layer.back}) {
      if (*surface && !(transport.optical && transport.opticalBoundaries)) {
        Fail((*surface)->field, "acts on optical photons at boundaries: needs transport.optical "
                                "true and transport.optical_boundaries true");
      }
    }
  }
  return transport;
}

ZqSteppingConfig Stepping(const json& value, const std::string& path) {
  CheckKeys(value, path, std::vector<std::string>{"range_fraction", "final_range_mm"});
  ZqSteppingConfig stepping;
  if (value.contains("range_fraction")) {
    const std::string field = Join(path, "range_fraction");
    stepping.rangeFraction = Number(value.at("range_fraction"), field);
    if (!(stepping.rangeFraction >= ZqRunLimits::kMinRangeFraction &&
          stepping.rangeFraction <= 1.0)) {
      Fail(field, "must lie from " + Text(ZqRunLimits::kMinRangeFraction) + " to 1");
    }
  }
  if (value.contains("final_range_mm")) {
    stepping.finalRange = Positive(value.at("final_range_mm"), Join(path, "final_range_mm"));
  }
  return stepping;
}

ZqGunConfig Gun(const json& value, const std::string& path) {
  CheckKeys(value, path,
            std::vector<std::string>{"particle", "ion", "kinetic_energy_MeV", "position_mm",
                                     "direction"});
  ZqGunConfig gun;
  if (value.contains("particle") == value.contains("ion")) {
    Fail(path, "give exactly one of particle, ion");
  }
  if (value.contains("particle")) {
    const std::string particlePath = Join(path, "particle");
    gun.particle = String(value.at("particle"), particlePath);
    if (ZqParticleTable::Instance().Find(gun.particle) == nullptr) {
      Fail(particlePath, "unknown particle \"" + gun.particle +
                             "\"; allowed: " + ZqParticleTable::StandardNames());
    }
  } else {
    const std::string ionPath = Join(path, "ion");
    const json& ion = value.at("ion");
    CheckKeys(ion, ionPath, std::vector<std::string>{"Z", "A"});
    gun.ionZ = static_cast<int>(
        Integer(Require(ion, ionPath, "Z"), Join(ionPath, "Z"), 1, ZqRunLimits::kMaxIonZ));
    gun.ionA = static_cast<int>(
        Integer(Require(ion, ionPath, "A"), Join(ionPath, "A"), gun.ionZ, 3 * gun.ionZ + 10));
  }
  const std::string energyPath = Join(path, "kinetic_energy_MeV");
  gun.kineticEnergy = Positive(Require(value, path, "kinetic_energy_MeV"), energyPath);
  if (gun.kineticEnergy > ZqRunLimits::kMaxGunEnergy) {
    Fail(energyPath, "must be at most " + Text(ZqRunLimits::kMaxGunEnergy) + " MeV");
  }
  gun.position = Vector3(Require(value, path, "position_mm"), Join(path, "position_mm"));
  gun.direction = Direction(Require(value, path, "direction"), Join(path, "direction"));
  return gun;
}

// A number setting within the range of its entry, an integer one named as such.
void SettingInRange(const json& value, const std::string& path, const ZqSettingSpec& setting) {
  // Settings of other kinds have no range; their type was already checked by the caller.
  if (setting.kind != ZqSettingKind::Number && setting.kind != ZqSettingKind::Integer) {
    return;
  }
  const double x = Number(value, path);
  if (!(x >= setting.min && x <= setting.max)) {
    // Selects the wording. A range open on both sides never gets here, as a finite number lies
    // within it, so at least one limit is finite and can be printed.
    const bool bounded = std::isfinite(setting.min) && std::isfinite(setting.max);
    Fail(path, std::string("must be ") + ZqSettingKindName(setting.kind) +
                   (bounded ? " from " + Text(setting.min) + " to " + Text(setting.max)
                    : std::isfinite(setting.min) ? " of at least " + Text(setting.min)
                                                 : " of at most " + Text(setting.max)));
  }
}

ZqProcessConfig Process(const json& value, const std::string& path, const ZqProcessKinds& kinds) {
  RequireObject(value, path);
  ZqProcessConfig process;
  process.field = path;
  const std::string typePath = Join(path, "type");
  process.type = String(Require(value, path, "type"), typePath);
  const ZqProcessKind* kind = kinds.FindKind(process.type);
  if (kind == nullptr) {
    Fail(typePath, "unknown process \"" + process.type + "\"; allowed: " + kinds.AllowedTypes());
  }
  process.name =
      value.contains("name") ? String(value.at("name"), Join(path, "name")) : process.type;
  if (process.name.size() > ZqRunLimits::kMaxProcessNameLength) {
    Fail(Join(path, "name"), "must be at most " +
                                 std::to_string(ZqRunLimits::kMaxProcessNameLength) +
                                 " characters (it names the output files)");
  }
  if (value.contains("verbose")) {
    process.verbose = static_cast<int>(Integer(value.at("verbose"), Join(path, "verbose"), 0, 3));
  }
  std::vector<std::string> allowed(std::begin(kProcessCommonKeys), std::end(kProcessCommonKeys));
  for (const ZqSettingSpec& setting : kind->settings) {
    allowed.push_back(setting.key);
  }
  allowed.emplace_back("histograms");
  CheckKeys(value, path, allowed);
  process.histograms.field = Join(path, "histograms");
  if (value.contains("histograms")) {
    ZqParseHistogramSettings(value.at("histograms"), process.histograms.field, kind->energyScaled,
                             process.histograms);
  }
  process.settings = json::object();
  for (const ZqSettingSpec& setting : kind->settings) {
    if (value.contains(setting.key)) {
      const json& item = value.at(setting.key);
      if (!ZqSettingMatches(item, setting.kind)) {
        Fail(Join(path, setting.key), std::string("must be ") + ZqSettingKindName(setting.kind));
      }
      SettingInRange(item, Join(path, setting.key), setting);
      process.settings[setting.key] = item;
    }
  }
  return process;
}

std::vector<ZqProcessConfig> Processes(const json& value, const std::string& path,
                                       const ZqProcessKinds& kinds) {
  // Empty for a set-up of read-out layers alone (a calibration source).
  if (!value.is_array()) {
    Fail(path, "must be an array of processes");
  }
  std::vector<ZqProcessConfig> processes;
  std::set<std::string> fileNames;
  for (std::size_t i = 0; i < value.size(); ++i) {
    processes.push_back(Process(value[i], Index(path, i), kinds));
    // Output files are named after the process: two names must not share one.
    if (!fileNames.insert(ZqSanitizedName(processes.back().name)).second) {
      Fail(Index(path, i) + ".name", "\"" + processes.back().name +
                                         "\" clashes with an earlier process name (names must "
                                         "differ in their letters, digits, '_' and '-')");
    }
  }
  return processes;
}

// Every output file a process or a read-out layer names: the longest of
// them within the bound, or the name is refused before anything runs.
void CheckFileName(const std::string& file, const std::string& name, const std::string& field) {
  const std::size_t bound = ZqRunLimits::kMaxFileNameLength;
  if (file.size() > bound) {
    Fail(field, "makes the output file name \"" + file + "\" of " + std::to_string(file.size()) +
                    " bytes, beyond the " + std::to_string(bound) + " bytes of a file name: give " +
                    "a name of at most " + std::to_string(bound - (file.size() - name.size())) +
                    " bytes");
  }
}

void CheckOutputFileNames(const ZqRunConfig& config) {
  for (const ZqProcessConfig& process : config.processes) {
    CheckFileName(ZqProcessFileName(process.name, "energy_scaled"), process.name,
                  process.field + ".name");
  }
  for (const ZqLayerConfig& layer : config.layers) {
    if (layer.sensitive) {
      CheckFileName(ZqLayerFileName(layer.name, "xtr_absorbed"), layer.name, layer.field + ".name");
    }
    if (layer.photodetector) {
      CheckFileName(ZqLayerFileName(layer.name, "detected"), layer.name, layer.field + ".name");
    }
  }
}

// What the process families check of the configuration (ZqProcessKind::check).
void CheckProcessNeeds(const ZqRunConfig& config, const ZqProcessKinds& kinds) {
  for (const ZqProcessConfig& process : config.processes) {
    if (const ZqConfigCheck& check = kinds.FindKind(process.type)->check) {
      check(process, config);
    }
  }
}

// A layer of the material "stack mixture" is the envelope of one stack
// radiator, whose plates and gaps it is made of (ZqProcessKind::stackMixture).
void CheckStackMixtures(ZqRunConfig& config, const ZqProcessKinds& kinds) {
  for (ZqLayerConfig& layer : config.layers) {
    if (layer.material != kZqStackMixture) {
      continue;
    }
    const ZqProcessConfig* radiator = nullptr;
    const ZqStackMixturePlug* plug = nullptr;
    for (const ZqProcessConfig& process : config.processes) {
      const auto& stack = kinds.FindKind(process.type)->stackMixture;
      if (stack && stack->radiatorOf(process, layer)) {
        radiator = &process;
        plug = &*stack;
        break;
      }
    }
    if (radiator == nullptr) {
      Fail(layer.field + ".material",
           "\"stack mixture\" is the material of an XTR stack radiator's layer, mixed from its "
           "plates and gaps, but no process with plate_count has \"" +
               layer.name + "\" as its radiator_layer");
    }
    if (layer.photodetector) {
      Fail(layer.field + ".photodetector", "a stack mixture has no EFFICIENCY property");
    }
    layer.stackMixture = plug->mixture(*radiator, config);
  }
}

void Parse(const json& document, const ZqProcessKinds& kinds, ZqRunConfig& config) {
  CheckKeys(document, "",
            std::vector<std::string>{"materials", "world", "layers", "gun", "processes",
                                     "magnetic_field_tesla", "events", "seed", "transport",
                                     "stepping", "output", "optical_photons", "$schema"});
  // Where an editor finds the schema of the configuration; the run ignores it.
  if (document.contains("$schema")) {
    String(document.at("$schema"), "$schema");
  }
  config.materials = Materials(Require(document, "", "materials"), "materials");
  config.world = World(Require(document, "", "world"), "world", config.materials);
  if (document.contains("layers")) {
    config.layers = Layers(document.at("layers"), "layers", config.materials);
  }
  config.transport =
      Transport(document.value("transport", json::object()), "transport", config.layers);
  if (document.contains("stepping")) {
    config.stepping = Stepping(document.at("stepping"), "stepping");
  }
  config.gun = Gun(Require(document, "", "gun"), "gun");
  config.processes = Processes(Require(document, "", "processes"), "processes", kinds);
  if (document.contains("magnetic_field_tesla")) {
    config.magneticField =
        Vector3(document.at("magnetic_field_tesla"), "magnetic_field_tesla") * kTesla;
  }
  if (document.contains("events")) {
    config.events = static_cast<int>(Integer(document.at("events"), "events", 1, 1000000000));
  }
  if (document.contains("seed")) {
    config.seed = Integer(document.at("seed"), "seed", 0, 2147483647);
  }
  if (document.contains("output")) {
    ZqParseOutputSettings(document.at("output"), "output", config.output);
    if (config.output.hits &&
        std::none_of(config.layers.begin(), config.layers.end(),
                     [](const ZqLayerConfig& layer) { return layer.photodetector; })) {
      Fail("output.hits", "records the photons that photodetector layers detect: there is none");
    }
  }
  if (document.contains("optical_photons")) {
    ZqParseOpticalPhotonSettings(document.at("optical_photons"), "optical_photons",
                                 config.opticalPhotons);
    if (config.opticalPhotons.mode != ZqOpticalPhotonMode::Tracks && config.transport.optical) {
      Fail("optical_photons.mode", "makes no optical photon to transport: transport.optical "
                                   "must be false with it");
    }
  }
  CheckProcessNeeds(config, kinds);
  CheckStackMixtures(config, kinds);
  CheckOutputFileNames(config);
}

} // namespace

std::optional<ZqConfigError> ZqParseRunConfig(const nlohmann::json& document,
                                              const ZqProcessKinds& kinds, ZqRunConfig& config) {
  try {
    ZqRunConfig parsed;
    Parse(document, kinds, parsed);
    parsed.document = document;
    config = std::move(parsed);
  } catch (const ZqConfigError& error) {
    return error;
  }
  return std::nullopt;
}

std::optional<ZqConfigError> ZqParseRunConfigText(const std::string& text,
                                                  const std::string& source,
                                                  const ZqProcessKinds& kinds,
                                                  ZqRunConfig& config) {
  json document;
  ZqTrackingSax sax(document);
  if (!json::sax_parse(text, &sax)) {
    ZqConfigError error = sax.Error().value_or(ZqConfigError{"", "not valid JSON"});
    if (error.field.empty()) {
      error.message = "\"" + source + "\": " + error.message;
    }
    return error;
  }
  return ZqParseRunConfig(document, kinds, config);
}

std::optional<ZqConfigError> ZqReadRunConfig(const std::string& path, const ZqProcessKinds& kinds,
                                             ZqRunConfig& config) {
  const auto cannotRead = [&path](const std::string& why) {
    return ZqConfigError{"", "cannot read the configuration file \"" + path + "\": " + why};
  };
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    return cannotRead("it is a folder");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return cannotRead("it does not exist or may not be opened");
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    return cannotRead("reading failed");
  }
  return ZqParseRunConfigText(text.str(), path, kinds, config);
}

std::string ZqProcessFileName(const std::string& process, const std::string& histogram) {
  return ZqSanitizedName(process) + "_" + histogram + ".csv";
}

std::string ZqLayerFileName(const std::string& layer, const std::string& histogram) {
  return "layer_" + ZqSanitizedName(layer) + "_" + histogram + ".csv";
}

const ZqProcessConfig& ZqProcessEntry(const ZqRunConfig& config, const std::string& name) {
  for (const ZqProcessConfig& entry : config.processes) {
    if (entry.name == name) {
      return entry;
    }
  }
  throw std::out_of_range("no process named \"" + name + "\"");
}

std::string ZqQuotedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "\"" : ", \"") + name + "\"";
  }
  return text;
}

std::string ZqSanitizedName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    // Explicit ranges do not depend on the locale. The work is per byte, so a character of two
    // bytes becomes two underscores. "Si 1.5" gives "Si_1_5"; as different names can give the same
    // result, callers check for clashes.
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
    c = allowed ? c : '_';
  }
  return safe;
}
