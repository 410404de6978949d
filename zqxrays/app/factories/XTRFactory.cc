// X-ray transition radiation radiators. The configured name labels a
// radiator's output only; its kind alone decides the physics (the four
// regular kinds take resonance angle tables unless resonance_angle_tables is
// false). An XTR process acts inside one layer of the geometry, its radiator
// envelope, which it takes over from the geometry (the process deletes it);
// the plates and gaps are parameters only.
#include "zqxrays/app/config/ConfigFields.hh"
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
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
#include <cmath>
#include <functional>
#include <limits>

namespace {

const nlohmann::json& Required(const nlohmann::json& settings, const std::string& key) {
  if (!settings.contains(key)) {
    throw ZqConfigError{key, "required for this radiator"};
  }
  return settings.at(key);
}

double PositiveNumber(const nlohmann::json& settings, const std::string& key) {
  const double value = Required(settings, key).get<double>();
  if (!(value > 0.0)) {
    throw ZqConfigError{key, "must be greater than 0"};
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
    throw ZqConfigError{
        key, "no material named \"" + name + "\" in materials; allowed: " +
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
    throw ZqConfigError{"radiator_layer",
                        "no layer named \"" + layer + "\"; allowed: " +
                            Names(context.layers, [](const auto& entry) { return entry.first; })};
  }
  for (const ZqProcessConfig& other : context.config.processes) {
    if (other.name == processName) {
      break;
    }
    if (other.settings.value("radiator_layer", std::string()) == layer) {
      throw ZqConfigError{"radiator_layer",
                          "layer \"" + layer + "\" is already the radiator of " + other.field};
    }
  }
  context.detector.ReleaseLogicalVolume(it->second);
  return it->second;
}

int PlateCount(const nlohmann::json& settings) {
  const int count = Required(settings, "plate_count").get<int>();
  if (count < 1) {
    throw ZqConfigError{"plate_count", "must be 1 or more"};
  }
  return count;
}

// Settings every radiator reads after construction.
void Configure(ZqVXTRenergyLoss& process, const nlohmann::json& settings) {
  // Both switches are off unless the settings turn them on.
  process.SetAngleDistribution(settings.value("angle_distribution", false));
  process.SetIncludeCompton(settings.value("include_compton", false));
  // The default is the value the constructed process already holds, so each kind keeps its own
  // choice when the key is absent. A fixed true or false here would override that for the kinds
  // that do not list the key.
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
  // Radiator must have a constructor taking envelope, plate, gas, the two thicknesses, the count
  // and the name in this order. Thicknesses are passed on in mm as configured. With a plate_count
  // of 0, PlateCount throws before TakeEnvelope runs, and the layer is still the geometry's.
  const ZqMaterial* plate = Material(s, "plate_material", context.config);
  const ZqMaterial* gas = Material(s, "gas_material", context.config);
  const double tp = PositiveNumber(s, "plate_thickness_mm");
  const double tg = PositiveNumber(s, "gas_thickness_mm");
  const int n = PlateCount(s);
  return std::make_unique<Radiator>(TakeEnvelope(name, s, context), plate, gas, tp, tg, n, name);
}

// As MakeStack, for radiators whose constructors take the two alpha values between the envelope
// and the materials. Both are required and must be above 0.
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

// The tube wall uses the settings that the stacks use for their plates, so plate_material and
// plate_thickness_mm describe the wall here. There is no plate count; a third material,
// medium_material, is required instead, and uniform_tracks is true when absent.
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

// Where a kind emits its photons, and whether its yield holds their
// absorption in the stack. A kind that counts photons where they are made and
// leaves the absorption to the transport through the radiator's material
// needs that material to be the stack's ("stack mixture") and X-ray transport;
// a kind whose yield holds the absorption would be absorbed twice there.
enum class Emission {
  kInStackAbsorbed,   // where made, the absorption in the yield
  kInStackUnabsorbed, // where made, the absorption left to transport
  kAtExit             // at the envelope's exit, the absorption in the yield
};

// Widths of the folded Gaussian of the XTR angles that no photon exceeds: a
// deviate of ZqGaussDeviate stays within 8.3 widths for any uniform number of
// the engine (from 2^-54 on).
constexpr double kGaussianWidths = 9.0;

// The time axis of photons moved to the radiator's exit at the speed of light:
// from the entry at the gun's speed plus the light's crossing of the
// radiator's depth (where every photon leaves through the far face: its
// sideways travel, at most `angle` from the particle's direction, cannot
// reach the sides) to the particle's latest exit plus the photons' longer way
// there at up to `angle` to it.
ZqHistogramAxis ExitTimeAxis(const ZqRunConfig& config, const ZqGunPath& path,
                             const std::function<bool(const ZqGunPath::Segment&)>& inRadiator,
                             double angle) {
  const auto window = path.Within(inRadiator);
  if (!window) {
    return ZqEmissionTimeAxis(config, path, inRadiator);
  }
  const CLHEP::Hep3Vector& p = config.gun.position;
  const CLHEP::Hep3Vector& d = config.gun.direction;
  const CLHEP::Hep3Vector half = 0.5 * config.world.size;
  const double incidence = std::acos(std::min(std::abs(d.z()), 1.0));
  const double outer = std::min(incidence + angle, 0.5 * ZqPhysicalConstants::kPi);
  double depth = 0.0; // mm along z
  double side = std::numeric_limits<double>::infinity();
  for (const ZqGunPath::Segment& segment : path.GetSegments()) {
    if (inRadiator(segment)) {
      depth += (segment.end - segment.start) * std::abs(d.z());
      for (const double s : {segment.start, segment.end}) {
        side = std::min(
            {side, half.x() - std::abs(p.x() + s * d.x()), half.y() - std::abs(p.y() + s * d.y())});
      }
    }
  }
  const double c = ZqPhysicalConstants::kSpeedOfLight;
  const bool farFace = depth * std::tan(outer) < side;
  const double earliest = window->earliest + (farFace ? depth / c : 0.0);
  const double lag = depth * (1.0 / std::cos(outer) - 1.0 / std::cos(incidence)) / c;
  const auto [min, max] = ZqRoundedRange(earliest, window->latest + lag);
  return ZqDefaultAxis(min, max, false);
}

// Photon energies over the radiator's photon-energy grid. Angles to the
// particle's direction up to the radiators' cap, or, for the Gaussian angles
// of width pi / gamma, up to kGaussianWidths of the widest (at the slowest
// Lorentz factor in the radiator); the chord of a step bent by a field adds up
// to kLargestChordAngle. Times while the particle crosses the radiator, or as
// its photons reach the exit.
void SetHistogramDefaults(const ZqVProcess& process, const ZqRunConfig& config,
                          const ZqGunPath& path, Emission emission, ZqHistogramAxes& axes) {
  const ZqPhysicsLogVector& grid =
      *static_cast<const ZqVXTRenergyLoss&>(process).GetPhotonEnergyGrid();
  if (const auto axis = ZqSpectrumAxis(grid.Energy(0), grid.Energy(grid.GetVectorLength() - 1))) {
    axes.energy = *axis;
  }
  const ZqProcessConfig& entry = ZqProcessEntry(config, process.GetProcessName());
  const std::string radiator = entry.settings.value("radiator_layer", "");
  const auto inRadiator = [&](const ZqGunPath::Segment& segment) {
    return segment.layer == radiator;
  };
  const auto window = path.Within(inRadiator);
  double max = ZqVXTRenergyLoss::kMaxEmissionAngle;
  if (window && !entry.settings.value("angle_distribution", false)) {
    max = std::min(max, kGaussianWidths * ZqPhysicalConstants::kPi / window->slowestGamma);
  }
  const double bend = config.magneticField.mag2() > 0.0 ? kLargestChordAngle : 0.0;
  axes.angle = ZqDefaultAxis(0.0, std::min(ZqRoundUp(max + bend), axes.angle.max), false);
  axes.time = emission == Emission::kAtExit ? ExitTimeAxis(config, path, inRadiator, max)
                                            : ZqEmissionTimeAxis(config, path, inRadiator);
}

// A kind that leaves the absorption in the stack to transport needs its layer
// to be the stack mixture and X-ray transport on; a kind whose photons are
// made in the stack with their absorption in the yield would be absorbed a
// second time by the transport through a stack mixture.
std::vector<std::string> AbsorptionWarnings(const ZqProcessConfig& entry, const ZqRunConfig& config,
                                            Emission emission) {
  const std::string radiator = entry.settings.value("radiator_layer", "");
  const auto layer = std::find_if(config.layers.begin(), config.layers.end(),
                                  [&](const ZqLayerConfig& l) { return l.name == radiator; });
  if (layer == config.layers.end()) {
    return {};
  }
  const bool mixture = layer->material == kZqStackMixture;
  const bool transported = config.transport.xrays;
  if (emission == Emission::kInStackUnabsorbed && !(mixture && transported)) {
    std::string missing = !mixture ? "the material of " + layer->field + " is \"" +
                                         layer->material + "\", not \"stack mixture\""
                                   : "";
    missing += !mixture && !transported ? ", and " : "";
    missing += !transported ? "transport.xrays is off" : "";
    return {entry.type +
            " counts its photons where they are made and leaves their absorption in the stack "
            "to the transport through its layer, but " +
            missing +
            ": its photons are counted as if the stack absorbed none (give the layer the "
            "material \"stack mixture\" and set transport.xrays, or take a kind whose yield "
            "holds the absorption)"};
  }
  if (emission == Emission::kInStackAbsorbed && mixture && transported) {
    return {entry.type +
            "'s yield holds the absorption in the stack, and the transport through the stack "
            "mixture of " +
            layer->field +
            " absorbs its photons a second time (give the layer the gas material, or take a "
            "kind that leaves the absorption to transport)"};
  }
  return {};
}

// A stack radiator's plates and gaps must fill its envelope layer: the
// processes take the stack's thickness from plate_count, the envelope's from
// the geometry.
void CheckRadiator(const ZqProcessConfig& process, const ZqRunConfig& config) {
  const nlohmann::json& s = process.settings;
  for (const char* key :
       {"plate_count", "radiator_layer", "plate_thickness_mm", "gas_thickness_mm"}) {
    if (!s.contains(key)) {
      return; // the builder names what is missing
    }
  }
  const std::vector<ZqLayerConfig>& layers = config.layers;
  const auto layer = std::find_if(layers.begin(), layers.end(), [&](const ZqLayerConfig& l) {
    return l.name == s.at("radiator_layer").get<std::string>();
  });
  const double count = s.at("plate_count").get<double>();
  const double plate = s.at("plate_thickness_mm").get<double>();
  const double gas = s.at("gas_thickness_mm").get<double>();
  if (layer == layers.end() || !(count >= 1.0 && plate > 0.0 && gas > 0.0)) {
    return; // the builder refuses these with their allowed values
  }
  const double stack = count * (plate + gas);
  if (std::abs(stack - layer->thickness) > ZqRunLimits::kRadiatorTolerance * layer->thickness) {
    ZqConfigFields::Fail(
        process.field + ".plate_count",
        "plate_count x (plate_thickness_mm + gas_thickness_mm) = " + ZqConfigFields::Text(stack) +
            " mm does not match the " + ZqConfigFields::Text(layer->thickness) +
            " mm of its radiator_layer \"" + layer->name + "\" (" + layer->field +
            ".thickness_mm)");
  }
}

// A setting of the radiator that a stack mixture is made of.
const nlohmann::json& MixtureSetting(const ZqProcessConfig& radiator, const char* key) {
  if (!radiator.settings.contains(key)) {
    ZqConfigFields::Fail(radiator.field + "." + key, "required for this radiator");
  }
  return radiator.settings.at(key);
}

// Whether this radiator (a kind with plate_count) has the layer as its
// radiator_layer.
bool StackRadiatorOf(const ZqProcessConfig& radiator, const ZqLayerConfig& layer) {
  return radiator.settings.value("radiator_layer", std::string()) == layer.name &&
         radiator.settings.contains("plate_count");
}

// The stack mixture of the radiator's layer: its plates and gaps.
ZqStackMixtureConfig StackMixture(const ZqProcessConfig& radiator, const ZqRunConfig& config) {
  using ZqConfigFields::MaterialName;
  using ZqConfigFields::Positive;
  ZqStackMixtureConfig mixture;
  mixture.radiator = radiator.field;
  mixture.plate = MaterialName(MixtureSetting(radiator, "plate_material"),
                               radiator.field + ".plate_material", config.materials);
  mixture.gas = MaterialName(MixtureSetting(radiator, "gas_material"),
                             radiator.field + ".gas_material", config.materials);
  mixture.plateThickness = Positive(MixtureSetting(radiator, "plate_thickness_mm"),
                                    radiator.field + ".plate_thickness_mm");
  mixture.gasThickness =
      Positive(MixtureSetting(radiator, "gas_thickness_mm"), radiator.field + ".gas_thickness_mm");
  return mixture;
}

void Register(ZqProcessFactory& factory, const std::string& type,
              std::vector<ZqSettingSpec> ownSettings, Make make, Emission emission) {
  ZqProcessPlug entry;
  std::vector<ZqSettingSpec>& settings = entry.kind.settings;
  settings = {
      {"radiator_layer", ZqSettingKind::String},   {"plate_material", ZqSettingKind::String},
      {"gas_material", ZqSettingKind::String},     {"plate_thickness_mm", ZqSettingKind::Number},
      {"gas_thickness_mm", ZqSettingKind::Number}, {"angle_distribution", ZqSettingKind::Bool},
      {"include_compton", ZqSettingKind::Bool}};
  settings.insert(settings.end(), ownSettings.begin(), ownSettings.end());
  entry.kind.check = &CheckRadiator;
  entry.kind.stackMixture = ZqStackMixturePlug{&StackRadiatorOf, &StackMixture};
  entry.build = [make](const std::string& name, const nlohmann::json& settings,
                       const ZqProcessContext& context) -> std::unique_ptr<ZqVProcess> {
    std::unique_ptr<ZqVXTRenergyLoss> process = make(name, settings, context);
    Configure(*process, settings);
    return process;
  };
  entry.warnings = [emission](const ZqProcessConfig& process, const ZqRunConfig& config) {
    return AbsorptionWarnings(process, config, emission);
  };
  entry.histogramDefaults = [emission](const ZqVProcess& process, const ZqRunConfig& config,
                                       const ZqGunPath& path, ZqHistogramAxes& axes) {
    SetHistogramDefaults(process, config, path, emission, axes);
  };
  factory.Register(type, std::move(entry));
}

} // namespace

void ZqRegisterXTRFactory(ZqProcessFactory& factory) {
  const ZqSettingSpec plates{"plate_count", ZqSettingKind::Integer};
  const std::vector<ZqSettingSpec> regular = {plates,
                                              {"resonance_angle_tables", ZqSettingKind::Bool}};
  const std::vector<ZqSettingSpec> gamma = {
      plates, {"alpha_plate", ZqSettingKind::Number}, {"alpha_gas", ZqSettingKind::Number}};
  Register(factory, "RegularXTRadiator", regular, &MakeStack<ZqRegularXTRadiator>,
           Emission::kInStackAbsorbed);
  Register(factory, "RegularXTRmodel", regular, &MakeStack<ZqXTRRegularRadModel>,
           Emission::kAtExit);
  Register(factory, "TranspRegXTRadiator", regular, &MakeStack<ZqTransparentRegXTRadiator>,
           Emission::kInStackUnabsorbed);
  Register(factory, "TranspRegXTRmodel", regular, &MakeStack<ZqXTRTransparentRegRadModel>,
           Emission::kAtExit);
  Register(factory, "GammaXTRadiator", gamma, &MakeGammaStack<ZqGammaXTRadiator>,
           Emission::kInStackUnabsorbed);
  Register(factory, "GammaXTRmodel", gamma, &MakeGammaStack<ZqXTRGammaRadModel>, Emission::kAtExit);
  Register(factory, "StrawTubeXTRadiator",
           {{"medium_material", ZqSettingKind::String}, {"uniform_tracks", ZqSettingKind::Bool}},
           &MakeStraw, Emission::kInStackAbsorbed);
}
