/*
 * Turns a JSON run configuration into a ZqRunConfig, checking keys, types, ranges and references
 * between sections. The readers take a JSON value with its path in the document, such as
 * "layers[2].thickness_mm", and stop at the first problem by throwing through Fail;
 * ZqParseRunConfig catches this and returns it as an error. Materials are read before the world
 * and the layers, which refer to them by name. The result is built apart and moved to the caller
 * only at the end, so a failed read leaves the caller's configuration as it was.
 */
#include "zqxrays/app/RunConfig.hh"

#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <cmath>
#include <fstream>
#include <set>

namespace {

using json = nlohmann::json;

using ZqPhysicalConstants::kElectronVolt;
using ZqPhysicalConstants::kTesla;
const double kGramPerCm3 = CLHEP::g / CLHEP::cm3; // density unit of the configs
// Accepted for every process type; Process adds the keys of the type's own settings and
// "histograms".
constexpr const char* kProcessCommonKeys[] = {"type", "name", "verbose"};

// The optical properties the processes read, with the unit of their abscissa.
const std::map<std::string, const char*>& VectorKeys() {
  // The second string is the JSON key that holds the abscissa. PropertyVector also picks the unit
  // factor by comparing it, so a key with another unit needs a case there.
  static const std::map<std::string, const char*> keys = {
      {"RINDEX", "energies_eV"},
      {"FASTCOMPONENT", "energies_eV"},
      {"SLOWCOMPONENT", "energies_eV"},
      {"PROTONSCINTILLATIONYIELD", "energies_MeV"},
      {"DEUTERONSCINTILLATIONYIELD", "energies_MeV"},
      {"TRITONSCINTILLATIONYIELD", "energies_MeV"},
      {"ALPHASCINTILLATIONYIELD", "energies_MeV"},
      {"IONSCINTILLATIONYIELD", "energies_MeV"},
      {"ELECTRONSCINTILLATIONYIELD", "energies_MeV"}};
  return keys;
}

const std::set<std::string>& ConstantKeys() {
  // Their values are stored as read, without a unit conversion.
  static const std::set<std::string> keys = {
      "SCINTILLATIONYIELD",       "RESOLUTIONSCALE",  "YIELDRATIO",
      "FASTTIMECONSTANT",         "SLOWTIMECONSTANT", "FASTSCINTILLATIONRISETIME",
      "SLOWSCINTILLATIONRISETIME"};
  return keys;
}

// Thrown inside the reader only; ZqParseRunConfig turns it into its result.
struct Failure {
  ZqConfigError error;
};

// As this never returns, functions such as MaterialName can end with a call to it instead of a
// return statement.
[[noreturn]] void Fail(const std::string& field, const std::string& message) {
  throw Failure{{field, message}};
}

// The document itself has the empty path, so its keys get no leading dot: "gun" stays "gun", and
// "ion" below it becomes "gun.ion".
std::string Join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

std::string Index(const std::string& path, std::size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

template <class Names> std::string List(const Names& names) {
  std::string text;
  for (const auto& name : names) {
    // The conversion takes C strings and std::string alike, so key arrays, vectors and sets can
    // all be listed.
    text += (text.empty() ? "" : ", ") + std::string(name);
  }
  return text;
}

std::string KeysOf(const std::map<std::string, const char*>& keys) {
  std::vector<std::string> names;
  for (const auto& entry : keys) {
    names.push_back(entry.first);
  }
  return List(names);
}

void RequireObject(const json& value, const std::string& path) {
  if (!value.is_object()) {
    Fail(path, "must be an object");
  }
}

// Every key of an object must be one of the allowed ones.
template <class Names>
void CheckKeys(const json& object, const std::string& path, const Names& allowed) {
  // Has to come first: items() on an array would give the indices as keys, and the message would
  // call "0" an unknown key.
  RequireObject(object, path);
  for (const auto& item : object.items()) {
    bool known = false;
    for (const auto& name : allowed) {
      known = known || item.key() == name;
    }
    // An unknown key is an error rather than ignored, so that a misspelt optional key cannot
    // silently leave its default in force.
    if (!known) {
      Fail(Join(path, item.key()), "unknown key; allowed: " + List(allowed));
    }
  }
}

const json& Require(const json& object, const std::string& path, const std::string& key) {
  if (!object.contains(key)) {
    Fail(Join(path, key), "missing");
  }
  // Refers into the document and copies nothing, so the result is valid only as long as the
  // document is.
  return object.at(key);
}

double Number(const json& value, const std::string& path) {
  // The type is tested first, because get<double>() on a string, for example, throws an exception
  // of the JSON library, which ZqParseRunConfig does not catch.
  if (!value.is_number() || !std::isfinite(value.get<double>())) {
    Fail(path, "must be a finite number");
  }
  return value.get<double>();
}

double Positive(const json& value, const std::string& path) {
  const double x = Number(value, path);
  if (x <= 0.0) {
    Fail(path, "must be greater than 0");
  }
  return x;
}

long Integer(const json& value, const std::string& path, long min, long max) {
  // A number written as 5.0 is refused, since JSON reads it as floating point. Both bounds are
  // allowed values, and the range is tested as long long because long has only 32 bits on some
  // platforms.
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
    // Passing the indexed path makes the message point at the bad entry, for example
    // "gun.direction[1]".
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

ZqState State(const json& value, const std::string& path) {
  static const std::map<std::string, ZqState> states = {
      {"solid", kStateSolid}, {"liquid", kStateLiquid}, {"gas", kStateGas}};
  // A value that is not a string ends up at states.end() like an unknown word, so both give the
  // same message.
  const auto it = value.is_string() ? states.find(value.get<std::string>()) : states.end();
  if (it == states.end()) {
    Fail(path, "unknown state; allowed: gas, liquid, solid");
  }
  return it->second;
}

ZqPropertyVectorConfig PropertyVector(const json& value, const std::string& path,
                                      const std::string& abscissa) {
  // Only the abscissa key of this property is allowed, so "energies_eV" on a property listed with
  // "energies_MeV" is refused instead of being read in the wrong unit.
  CheckKeys(value, path, std::vector<std::string>{abscissa, "values"});
  ZqPropertyVectorConfig vector;
  const std::string energiesPath = Join(path, abscissa);
  vector.energies = Numbers(Require(value, path, abscissa), energiesPath);
  vector.values = Numbers(Require(value, path, "values"), Join(path, "values"));
  if (vector.values.size() != vector.energies.size()) {
    Fail(Join(path, "values"), "must have as many entries as " + abscissa + " (" +
                                   std::to_string(vector.energies.size()) + ")");
  }
  // Energies given in MeV keep their value, so MeV is the unit of the stored energies.
  const double unit = abscissa == "energies_eV" ? kElectronVolt : 1.0;
  for (std::size_t i = 0; i < vector.energies.size(); ++i) {
    // Equal neighbours fail as well: [2.0, 2.0] is refused at index 1. The test on i keeps the
    // first entry from looking at the one before it.
    if (vector.energies[i] <= 0.0 || (i > 0 && vector.energies[i] <= vector.energies[i - 1])) {
      Fail(Index(energiesPath, i), "energies must be positive and strictly increasing");
    }
  }
  for (double& energy : vector.energies) {
    energy *= unit;
  }
  return vector;
}

ZqMaterialConfig Material(const json& value, const std::string& path) {
  CheckKeys(value, path,
            std::vector<std::string>{"nist", "name", "formula", "element", "density_g_cm3", "state",
                                     "properties", "constants", "birks_mm_MeV"});
  ZqMaterialConfig material;
  material.field = path;
  // Each contains() adds 0 or 1, so the sum counts the sources given: nist with formula makes 2
  // and fails, and so does 0.
  const int sources =
      value.contains("nist") + value.contains("formula") + value.contains("element");
  if (sources != 1) {
    Fail(path, "give exactly one of nist, formula, element");
  }
  if (value.contains("nist")) {
    material.source = ZqMaterialSource::Nist;
    material.name = String(value.at("nist"), Join(path, "nist"));
    // CheckKeys let these two pass because the other sources use them; here they get a message
    // that gives the reason.
    for (const char* key : {"name", "density_g_cm3"}) {
      if (value.contains(key)) {
        Fail(Join(path, key), "not allowed with nist (the NIST list gives name and density)");
      }
    }
    // Optional for a NIST material only; a formula or an element must state it.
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
    // A formula needs a density, so Require reports it when missing. For an element it is
    // optional, and when it is left out the density keeps the default of ZqMaterialConfig.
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
      // Looked up here instead of through CheckKeys, because the entry found also tells which
      // abscissa key the property must use.
      const auto known = VectorKeys().find(item.key());
      if (known == VectorKeys().end()) {
        Fail(Join(propertiesPath, item.key()),
             "unknown property; allowed: " + KeysOf(VectorKeys()));
      }
      material.vectors[item.key()] =
          PropertyVector(item.value(), Join(propertiesPath, item.key()), known->second);
    }
  }
  if (value.contains("constants")) {
    const std::string constantsPath = Join(path, "constants");
    CheckKeys(value.at("constants"), constantsPath, ConstantKeys());
    for (const auto& item : value.at("constants").items()) {
      material.constants[item.key()] = Number(item.value(), Join(constantsPath, item.key()));
    }
  }
  if (value.contains("birks_mm_MeV")) {
    // Number rather than Positive, as 0 is allowed. No factor is needed, since mm and MeV are both
    // 1 in CLHEP's units.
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
    // insert returns false in its second part when the name is already there. Names must be unique
    // because the world and the layers refer to a material by name alone; listing one NIST
    // material twice fails too.
    if (!names.insert(materials.back().name).second) {
      Fail(Index(path, i), "a second material named \"" + materials.back().name + "\"");
    }
  }
  return materials;
}

// A material reference must name a material of the list.
std::string MaterialName(const json& value, const std::string& path,
                         const std::vector<ZqMaterialConfig>& materials) {
  const std::string name = String(value, path);
  std::vector<std::string> names;
  for (const auto& material : materials) {
    if (material.name == name) {
      return name;
    }
    // Collected on the way, so that the list is complete just when the search fails and the
    // message needs it.
    names.push_back(material.name);
  }
  Fail(path, "unknown material \"" + name + "\"; allowed: " + List(names));
}

ZqWorldConfig World(const json& value, const std::string& path,
                    const std::vector<ZqMaterialConfig>& materials) {
  CheckKeys(value, path, std::vector<std::string>{"material", "size_mm", "first_layer_z_mm"});
  ZqWorldConfig world;
  world.material =
      MaterialName(Require(value, path, "material"), Join(path, "material"), materials);
  const std::string sizePath = Join(path, "size_mm");
  world.size = Vector3(Require(value, path, "size_mm"), sizePath);
  // Vector3 accepts any finite numbers, so the sign is tested here, one component at a time, to
  // name the bad one, such as "world.size_mm[2]".
  for (int i = 0; i < 3; ++i) {
    if (world.size[i] <= 0.0) {
      Fail(Index(sizePath, i), "must be greater than 0");
    }
  }
  // A coordinate, so negative values and 0 are accepted.
  if (value.contains("first_layer_z_mm")) {
    world.firstLayerZ = Number(value.at("first_layer_z_mm"), Join(path, "first_layer_z_mm"));
  }
  return world;
}

std::vector<ZqLayerConfig> Layers(const json& value, const std::string& path,
                                  const std::vector<ZqMaterialConfig>& materials) {
  // Unlike the materials and processes, the layers may be an empty array, which means the same as
  // leaving the key out.
  if (!value.is_array()) {
    Fail(path, "must be an array of layers");
  }
  std::vector<ZqLayerConfig> layers;
  std::set<std::string> names;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string layerPath = Index(path, i);
    const json& entry = value[i];
    CheckKeys(entry, layerPath,
              std::vector<std::string>{"name", "material", "thickness_mm", "region"});
    ZqLayerConfig layer;
    layer.field = layerPath;
    // The default name uses the index from 0, so an unnamed third layer is "layer2". It goes
    // through the same test for duplicates, and clashes with a layer that was given that name
    // explicitly.
    layer.name = entry.contains("name") ? String(entry.at("name"), Join(layerPath, "name"))
                                        : "layer" + std::to_string(i);
    if (!names.insert(layer.name).second) {
      Fail(Join(layerPath, "name"), "a second layer named \"" + layer.name + "\"");
    }
    layer.material =
        MaterialName(Require(entry, layerPath, "material"), Join(layerPath, "material"), materials);
    layer.thickness =
        Positive(Require(entry, layerPath, "thickness_mm"), Join(layerPath, "thickness_mm"));
    if (entry.contains("region")) {
      layer.region = String(entry.at("region"), Join(layerPath, "region"));
    }
    layers.push_back(layer);
  }
  return layers;
}

ZqGunConfig Gun(const json& value, const std::string& path) {
  CheckKeys(value, path,
            std::vector<std::string>{"particle", "ion", "kinetic_energy_MeV", "position_mm",
                                     "direction"});
  ZqGunConfig gun;
  // The two are equal when both keys are given or neither is, and both cases are refused.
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
    gun.ionZ = static_cast<int>(Integer(Require(ion, ionPath, "Z"), Join(ionPath, "Z"), 1, 120));
    // Z is read first because it sets the bounds of A, from Z to 3 Z + 10: for Z = 6, A may be 6
    // to 28.
    gun.ionA = static_cast<int>(
        Integer(Require(ion, ionPath, "A"), Join(ionPath, "A"), gun.ionZ, 3 * gun.ionZ + 10));
  }
  gun.kineticEnergy =
      Positive(Require(value, path, "kinetic_energy_MeV"), Join(path, "kinetic_energy_MeV"));
  gun.position = Vector3(Require(value, path, "position_mm"), Join(path, "position_mm"));
  gun.direction = Vector3(Require(value, path, "direction"), Join(path, "direction"));
  // Must precede unit(), as a zero vector has no direction to keep. Any other length is accepted:
  // [0, 0, 2] is stored as [0, 0, 1].
  if (gun.direction.mag2() == 0.0) {
    Fail(Join(path, "direction"), "must not be the zero vector");
  }
  gun.direction = gun.direction.unit();
  return gun;
}

ZqProcessConfig Process(const json& value, const std::string& path,
                        const ZqProcessFactory& factory) {
  // Only the kind of value can be tested at this point. Which keys are allowed depends on the
  // process type, so CheckKeys has to wait until the type is read and found in the factory.
  RequireObject(value, path);
  ZqProcessConfig process;
  process.field = path;
  const std::string typePath = Join(path, "type");
  process.type = String(Require(value, path, "type"), typePath);
  const ZqProcessFactoryEntry* entry = factory.Find(process.type);
  if (entry == nullptr) {
    Fail(typePath, "unknown process \"" + process.type + "\"; allowed: " + factory.AllowedTypes());
  }
  // Two processes of the same type that both leave out the name get the same one and are refused
  // by Processes, so at least one of them has to be named.
  process.name =
      value.contains("name") ? String(value.at("name"), Join(path, "name")) : process.type;
  if (value.contains("verbose")) {
    process.verbose = static_cast<int>(Integer(value.at("verbose"), Join(path, "verbose"), 0, 3));
  }
  std::vector<std::string> allowed(std::begin(kProcessCommonKeys), std::end(kProcessCommonKeys));
  for (const ZqSettingSpec& setting : entry->settings) {
    allowed.push_back(setting.key);
  }
  allowed.emplace_back("histograms");
  CheckKeys(value, path, allowed);
  process.histograms.field = Join(path, "histograms");
  if (value.contains("histograms")) {
    // The parser returns its error instead of throwing, and Fail sends it the same way out as the
    // others. It is also told whether this process type has an energy scale.
    if (const auto error =
            ZqParseHistogramSettings(value.at("histograms"), process.histograms.field,
                                     entry->energyScale != nullptr, process.histograms)) {
      Fail(error->field, error->message);
    }
  }
  // Made an object at once, so that it is {} and not null when no setting is given. Settings
  // missing from the document are missing here too; no defaults are filled in.
  process.settings = json::object();
  for (const ZqSettingSpec& setting : entry->settings) {
    if (value.contains(setting.key)) {
      const json& item = value.at(setting.key);
      if (!ZqSettingMatches(item, setting.kind)) {
        Fail(Join(path, setting.key), std::string("must be ") + ZqSettingKindName(setting.kind));
      }
      process.settings[setting.key] = item;
    }
  }
  return process;
}

std::vector<ZqProcessConfig> Processes(const json& value, const std::string& path,
                                       const ZqProcessFactory& factory) {
  if (!value.is_array() || value.empty()) {
    Fail(path, "must be a non-empty array of processes");
  }
  std::vector<ZqProcessConfig> processes;
  std::set<std::string> fileNames;
  for (std::size_t i = 0; i < value.size(); ++i) {
    processes.push_back(Process(value[i], Index(path, i), factory));
    // Output files are named after the process: two names must not share one.
    if (!fileNames.insert(ZqSanitizedName(processes.back().name)).second) {
      Fail(Index(path, i) + ".name", "\"" + processes.back().name +
                                         "\" clashes with an earlier process name (names must "
                                         "differ in their letters, digits, '_' and '-')");
    }
  }
  return processes;
}

void Parse(const json& document, const ZqProcessFactory& factory, ZqRunConfig& config) {
  CheckKeys(document, "",
            std::vector<std::string>{"materials", "world", "layers", "gun", "processes",
                                     "magnetic_field_tesla", "events", "seed", "output"});
  config.materials = Materials(Require(document, "", "materials"), "materials");
  config.world = World(Require(document, "", "world"), "world", config.materials);
  if (document.contains("layers")) {
    config.layers = Layers(document.at("layers"), "layers", config.materials);
  }
  config.gun = Gun(Require(document, "", "gun"), "gun");
  config.processes = Processes(Require(document, "", "processes"), "processes", factory);
  if (document.contains("magnetic_field_tesla")) {
    config.magneticField =
        Vector3(document.at("magnetic_field_tesla"), "magnetic_field_tesla") * kTesla;
  }
  if (document.contains("events")) {
    // The upper limit of 1000000000 fits a 32-bit int, so the cast loses nothing.
    config.events = static_cast<int>(Integer(document.at("events"), "events", 1, 1000000000));
  }
  if (document.contains("seed")) {
    // The upper limit is the largest signed 32-bit integer, so the seed fits a long on every
    // platform.
    config.seed = Integer(document.at("seed"), "seed", 0, 2147483647);
  }
  if (document.contains("output")) {
    if (const auto error = ZqParseOutputSettings(document.at("output"), "output", config.output)) {
      Fail(error->field, error->message);
    }
  }
}

} // namespace

std::optional<ZqConfigError> ZqParseRunConfig(const nlohmann::json& document,
                                              const ZqProcessFactory& factory,
                                              ZqRunConfig& config) {
  try {
    // Starts from the defaults, so a key left out of the document gets its default and not a value
    // from the caller's earlier configuration.
    ZqRunConfig parsed;
    Parse(document, factory, parsed);
    parsed.document = document;
    config = std::move(parsed);
  } catch (const Failure& failure) {
    return failure.error;
  }
  return std::nullopt;
}

std::optional<ZqConfigError> ZqReadRunConfig(const std::string& path,
                                             const ZqProcessFactory& factory, ZqRunConfig& config) {
  std::ifstream in(path);
  if (!in) {
    // The field stays empty because the error concerns the whole file and no place in the
    // document; the same holds for invalid JSON below.
    return ZqConfigError{"", "cannot read the configuration file \"" + path + "\""};
  }
  json document;
  try {
    document = json::parse(in);
  } catch (const json::parse_error& error) {
    return ZqConfigError{"", "\"" + path + "\" is not valid JSON: " + error.what()};
  }
  return ZqParseRunConfig(document, factory, config);
}

std::string ZqSanitizedName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    // Explicit ranges, unlike isalnum, do not depend on the locale. The test is per byte, so the
    // length stays the same and a UTF-8 character of two bytes becomes "__".
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
    c = allowed ? c : '_';
  }
  return safe;
}
