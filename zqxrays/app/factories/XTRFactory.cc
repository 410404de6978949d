// X-ray transition radiation radiators. The configured name labels a
// radiator's output only; its kind alone decides the physics (the four
// regular kinds take resonance angle tables unless resonance_angle_tables is
// false). An XTR process acts inside one layer of the geometry, its radiator
// envelope, which it takes over from the geometry (the process deletes it);
// the plates and gaps are parameters only.
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/xtr/GammaXTRadiator.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/StrawTubeXTRadiator.hh"
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"
#include "zqxrays/xtr/XTRGammaRadModel.hh"
#include "zqxrays/xtr/XTRRegularRadModel.hh"
#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"

#include <algorithm>

namespace {

// A setting the builder cannot do without, or a bad value: why, for the
// message naming the key.
struct SettingError {
  std::string text;
};

const nlohmann::json& Required(const nlohmann::json& settings, const std::string& key) {
  if (!settings.contains(key)) {
    throw SettingError{key + ": required for this radiator"};
  }
  return settings.at(key);
}

double PositiveNumber(const nlohmann::json& settings, const std::string& key) {
  const double value = Required(settings, key).get<double>();
  if (!(value > 0.0)) {
    throw SettingError{key + ": must be greater than 0"};
  }
  return value;
}

// The names of a range, quoted, for the allowed values of a message.
template <class Range, class Name> std::string Names(const Range& range, Name name) {
  std::vector<std::string> names;
  for (const auto& item : range) {
    names.push_back(name(item));
  }
  return ZqQuotedNames(names);
}

const ZqMaterial* Material(const nlohmann::json& settings, const std::string& key,
                           const ZqRunConfig& config) {
  const std::string name = Required(settings, key).get<std::string>();
  const bool listed = std::any_of(config.materials.begin(), config.materials.end(),
                                  [&](const ZqMaterialConfig& m) { return m.name == name; });
  const ZqMaterial* material = listed ? ZqMaterial::GetMaterial(name, false) : nullptr;
  if (material == nullptr) {
    throw SettingError{key + ": no material named \"" + name + "\" in materials; allowed: " +
                       Names(config.materials, [](const ZqMaterialConfig& m) { return m.name; })};
  }
  return material;
}

// The envelope: the named layer, released by the geometry to the process. A
// layer serves one radiator only, since its owner deletes it.
ZqLogicalVolume* TakeEnvelope(const std::string& processName, const nlohmann::json& settings,
                              const ZqProcessContext& context) {
  const std::string layer = Required(settings, "radiator_layer").get<std::string>();
  const auto it = context.layers.find(layer);
  if (it == context.layers.end()) {
    throw SettingError{"radiator_layer: no layer named \"" + layer + "\"; allowed: " +
                       Names(context.layers, [](const auto& entry) { return entry.first; })};
  }
  for (const ZqProcessConfig& other : context.config.processes) {
    if (other.name == processName) {
      break;
    }
    if (other.settings.value("radiator_layer", std::string()) == layer) {
      throw SettingError{"radiator_layer: layer \"" + layer + "\" is already the radiator of " +
                         other.field};
    }
  }
  context.detector.ReleaseLogicalVolume(it->second);
  return it->second;
}

int PlateCount(const nlohmann::json& settings) {
  const int count = Required(settings, "plate_count").get<int>();
  if (count < 1) {
    throw SettingError{"plate_count: must be 1 or more"};
  }
  return count;
}

// Settings every radiator reads after construction.
void Configure(ZqVXTRenergyLoss& process, const nlohmann::json& settings) {
  process.SetAngleDistribution(settings.value("angle_distribution", false));
  process.SetIncludeCompton(settings.value("include_compton", false));
  process.SetResonanceAngleTables(
      settings.value("resonance_angle_tables", process.GetResonanceAngleTables()));
}

using Make = std::unique_ptr<ZqVXTRenergyLoss> (*)(const std::string& name,
                                                   const nlohmann::json& settings,
                                                   const ZqProcessContext& context);

// Reads the settings in an order that fails on a bad value before the
// envelope is taken from the geometry.
template <class Radiator>
std::unique_ptr<ZqVXTRenergyLoss> MakeStack(const std::string& name, const nlohmann::json& s,
                                            const ZqProcessContext& context) {
  const ZqMaterial* plate = Material(s, "plate_material", context.config);
  const ZqMaterial* gas = Material(s, "gas_material", context.config);
  const double tp = PositiveNumber(s, "plate_thickness_mm");
  const double tg = PositiveNumber(s, "gas_thickness_mm");
  const int n = PlateCount(s);
  return std::make_unique<Radiator>(TakeEnvelope(name, s, context), plate, gas, tp, tg, n, name);
}

template <class Radiator>
std::unique_ptr<ZqVXTRenergyLoss> MakeGammaStack(const std::string& name, const nlohmann::json& s,
                                                 const ZqProcessContext& context) {
  const double alphaPlate = PositiveNumber(s, "alpha_plate");
  const double alphaGas = PositiveNumber(s, "alpha_gas");
  const ZqMaterial* plate = Material(s, "plate_material", context.config);
  const ZqMaterial* gas = Material(s, "gas_material", context.config);
  const double tp = PositiveNumber(s, "plate_thickness_mm");
  const double tg = PositiveNumber(s, "gas_thickness_mm");
  const int n = PlateCount(s);
  return std::make_unique<Radiator>(TakeEnvelope(name, s, context), alphaPlate, alphaGas, plate,
                                    gas, tp, tg, n, name);
}

std::unique_ptr<ZqVXTRenergyLoss> MakeStraw(const std::string& name, const nlohmann::json& s,
                                            const ZqProcessContext& context) {
  const ZqMaterial* wall = Material(s, "plate_material", context.config);
  const ZqMaterial* gas = Material(s, "gas_material", context.config);
  const ZqMaterial* medium = Material(s, "medium_material", context.config);
  const double tw = PositiveNumber(s, "plate_thickness_mm");
  const double tg = PositiveNumber(s, "gas_thickness_mm");
  const bool uniform = s.value("uniform_tracks", true);
  return std::make_unique<ZqStrawTubeXTRadiator>(TakeEnvelope(name, s, context), wall, gas, tw, tg,
                                                 medium, uniform, name);
}

// Photon energies over the radiator's photon-energy grid; angles to the
// particle's direction up to the radiators' cap, which is the angle to the
// step's chord too when no field bends the track.
void SetHistogramDefaults(const ZqVProcess& process, const ZqRunConfig& config,
                          ZqHistogramAxes& axes) {
  const ZqPhysicsLogVector& grid =
      *static_cast<const ZqVXTRenergyLoss&>(process).GetPhotonEnergyGrid();
  if (const auto axis = ZqSpectrumAxis(grid.Energy(0), grid.Energy(grid.GetVectorLength() - 1))) {
    axes.energy = *axis;
  }
  if (config.magneticField.mag2() == 0.0) {
    axes.angle.max = ZqRoundUp(ZqVXTRenergyLoss::kMaxEmissionAngle);
  }
}

void Register(ZqProcessFactory& factory, const std::string& type,
              std::vector<ZqSettingSpec> ownSettings, Make make) {
  ZqProcessFactoryEntry entry;
  entry.settings = {
      {"radiator_layer", ZqSettingKind::String},   {"plate_material", ZqSettingKind::String},
      {"gas_material", ZqSettingKind::String},     {"plate_thickness_mm", ZqSettingKind::Number},
      {"gas_thickness_mm", ZqSettingKind::Number}, {"angle_distribution", ZqSettingKind::Bool},
      {"include_compton", ZqSettingKind::Bool}};
  entry.settings.insert(entry.settings.end(), ownSettings.begin(), ownSettings.end());
  entry.build = [make](const std::string& name, const nlohmann::json& settings,
                       const ZqProcessContext& context,
                       std::string& error) -> std::unique_ptr<ZqVProcess> {
    try {
      std::unique_ptr<ZqVXTRenergyLoss> process = make(name, settings, context);
      Configure(*process, settings);
      return process;
    } catch (const SettingError& e) {
      error = e.text;
      return nullptr;
    }
  };
  entry.histogramDefaults = SetHistogramDefaults;
  factory.Register(type, std::move(entry));
}

} // namespace

void ZqRegisterXTRFactory(ZqProcessFactory& factory) {
  const ZqSettingSpec plates{"plate_count", ZqSettingKind::Integer};
  const std::vector<ZqSettingSpec> regular = {plates,
                                              {"resonance_angle_tables", ZqSettingKind::Bool}};
  const std::vector<ZqSettingSpec> gamma = {
      plates, {"alpha_plate", ZqSettingKind::Number}, {"alpha_gas", ZqSettingKind::Number}};
  Register(factory, "RegularXTRadiator", regular, &MakeStack<ZqRegularXTRadiator>);
  Register(factory, "RegularXTRmodel", regular, &MakeStack<ZqXTRRegularRadModel>);
  Register(factory, "TranspRegXTRadiator", regular, &MakeStack<ZqTransparentRegXTRadiator>);
  Register(factory, "TranspRegXTRmodel", regular, &MakeStack<ZqXTRTransparentRegRadModel>);
  Register(factory, "GammaXTRadiator", gamma, &MakeGammaStack<ZqGammaXTRadiator>);
  Register(factory, "GammaXTRmodel", gamma, &MakeGammaStack<ZqXTRGammaRadModel>);
  Register(factory, "StrawTubeXTRadiator",
           {{"medium_material", ZqSettingKind::String}, {"uniform_tracks", ZqSettingKind::Bool}},
           &MakeStraw);
}
