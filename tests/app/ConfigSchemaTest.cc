// The configuration schema (docs/zqxrays.schema.json) and the reader agree:
// at every level of a configuration the keys the schema lists are exactly
// those the reader accepts, and so are the process types, particles, states
// and scattering choices. The reader's lists are taken from the reader itself:
// its refusal of an unknown key names the allowed ones.
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

using json = nlohmann::json;
using Names = std::set<std::string>;

const json& Schema() {
  static const json schema = [] {
    std::ifstream in(std::filesystem::path(ZQ_SOURCE_DIR) / "docs" / "zqxrays.schema.json");
    return in ? json::parse(in) : json();
  }();
  return schema;
}

Names Keys(const json& object) {
  Names names;
  for (const auto& item : object.items()) {
    names.insert(item.key());
  }
  return names;
}

// The schema of a $defs entry.
const json& Def(const std::string& name) {
  return Schema().at("$defs").at(name);
}

// A configuration that the reader accepts, with every optional object present.
json Base() {
  return json::parse(R"({
    "materials": [{"nist": "Water, Liquid",
                   "properties": {"RINDEX": {"energies_eV": [2, 3], "values": [1.33, 1.34]}},
                   "constants": {"RESOLUTIONSCALE": 1}}],
    "world": {"material": "Water, Liquid", "size_mm": [100, 100, 100]},
    "layers": [{"material": "Water, Liquid", "thickness_mm": 10}],
    "gun": {"particle": "mu-", "kinetic_energy_MeV": 1000, "position_mm": [0, 0, -40],
            "direction": [0, 0, 1]},
    "processes": [{"type": "Cerenkov"}],
    "transport": {},
    "output": {"photons": {}}
  })");
}

// The reader's message for the configuration after `spoil`.
std::string ReaderMessage(const std::function<void(json&)>& spoil) {
  json config = Base();
  spoil(config);
  const ZqProcessFactory factory;
  ZqRunConfig parsed;
  const auto error = ZqParseRunConfig(config, factory, parsed);
  return error ? error->What() : "accepted";
}

// The comma-separated names after "allowed: " (or another lead) in a message.
Names Listed(const std::string& message, const std::string& lead = "allowed: ") {
  Names names;
  const auto at = message.find(lead);
  if (at == std::string::npos) {
    return names;
  }
  std::stringstream list(message.substr(at + lead.size()));
  std::string name;
  while (std::getline(list, name, ',')) {
    const auto first = name.find_first_not_of(' ');
    names.insert(name.substr(first));
  }
  return names;
}

// The keys the reader allows in the object that `object` reaches, from its
// refusal of one more key.
Names ReaderKeys(const std::function<json&(json&)>& object) {
  return Listed(ReaderMessage([&](json& c) { object(c)["zz_not_a_key"] = 1; }));
}

Names EnumOf(const json& schema) {
  Names names;
  for (const auto& value : schema.at("enum")) {
    names.insert(value.get<std::string>());
  }
  return names;
}

} // namespace

TEST(ConfigSchemaTest, ObjectsListTheKeysTheReaderAccepts) {
  ASSERT_TRUE(Schema().is_object()) << "docs/zqxrays.schema.json not found or not JSON";
  const json& top = Schema().at("properties");
  struct Level {
    const char* what;
    std::function<json&(json&)> object;
    const json& schema; // the schema's object with "properties"
  };
  const Level levels[] = {
      {"top level", [](json& c) -> json& { return c; }, Schema()},
      {"material", [](json& c) -> json& { return c["materials"][0]; }, Def("material")},
      {"material constants", [](json& c) -> json& { return c["materials"][0]["constants"]; },
       Def("material").at("properties").at("constants")},
      {"world", [](json& c) -> json& { return c["world"]; }, top.at("world")},
      {"layer", [](json& c) -> json& { return c["layers"][0]; }, top.at("layers").at("items")},
      {"gun", [](json& c) -> json& { return c["gun"]; }, top.at("gun")},
      {"transport", [](json& c) -> json& { return c["transport"]; }, top.at("transport")},
      {"output", [](json& c) -> json& { return c["output"]; }, top.at("output")},
      {"photon records", [](json& c) -> json& { return c["output"]["photons"]; },
       top.at("output").at("properties").at("photons")},
      {"hit records", [](json& c) -> json& { return c["output"]["hits"]; },
       top.at("output").at("properties").at("hits")},
      {"layer surfaces", [](json& c) -> json& { return c["layers"][0]["surfaces"]; },
       top.at("layers").at("items").at("properties").at("surfaces")},
  };
  for (const Level& level : levels) {
    SCOPED_TRACE(level.what);
    const Names reader = ReaderKeys(level.object);
    EXPECT_FALSE(reader.empty());
    EXPECT_EQ(Keys(level.schema.at("properties")), reader);
  }
  // An ion gun's own object, read only when there is one.
  const Names ion = Listed(ReaderMessage([](json& c) {
    c["gun"].erase("particle");
    c["gun"]["ion"] = {{"Z", 2}, {"A", 4}, {"zz_not_a_key", 1}};
  }));
  EXPECT_EQ(Keys(top.at("gun").at("properties").at("ion").at("properties")), ion);
}

// Every property vector, with its abscissa in eV (photon energies) or MeV
// (deposited energies) as the reader wants it.
TEST(ConfigSchemaTest, PropertyVectorsAndTheirAbscissae) {
  const json& properties = Def("material").at("properties").at("properties").at("properties");
  const Names reader = Listed(ReaderMessage(
      [](json& c) { c["materials"][0]["properties"]["ZZNOTAPROPERTY"] = json::object(); }));
  EXPECT_EQ(Keys(properties), reader);
  for (const std::string& key : reader) {
    SCOPED_TRACE(key);
    const Names vector = Listed(ReaderMessage([&key](json& c) {
      c["materials"][0]["properties"][key] = {{"zz_not_a_key", 1}};
    }));
    EXPECT_EQ(Keys(properties.at(key).at("properties")), vector);
  }
}

// Each process type: its own settings with the common ones, and its histograms.
TEST(ConfigSchemaTest, EveryProcessTypeListsItsSettings) {
  const Names types = Listed(ReaderMessage([](json& c) { c["processes"][0]["type"] = "Zz"; }));
  EXPECT_EQ(types.size(), 12u);
  EXPECT_EQ(EnumOf(Def("process").at("properties").at("type")), types);
  const Names choice = Listed(ReaderMessage([](json& c) {
    c["processes"][0]["histograms"] = {{"energy", {{"zz_not_a_key", 1}}}};
  }));
  EXPECT_EQ(Keys(Def("axis").at("properties")), choice);
  for (const std::string& type : types) {
    SCOPED_TRACE(type);
    const json& schema = Def("process_" + type);
    const Names reader = ReaderKeys([&type](json& c) -> json& {
      c["processes"][0] = {{"type", type}};
      return c["processes"][0];
    });
    EXPECT_EQ(Keys(schema.at("properties")), reader);
    const Names histograms = Listed(ReaderMessage([&type](json& c) {
      c["processes"][0] = {{"type", type}, {"histograms", {{"zz_not_a_key", json::object()}}}};
    }));
    const std::string ref = schema.at("properties").at("histograms").at("$ref");
    EXPECT_EQ(Keys(Def(ref.substr(ref.rfind('/') + 1)).at("properties")), histograms);
  }
}

// The named choices: particles, states of matter, scattering treatments,
// photon-record formats.
TEST(ConfigSchemaTest, NamedChoicesAreTheReaders) {
  const json& top = Schema().at("properties");
  EXPECT_EQ(EnumOf(top.at("gun").at("properties").at("particle")),
            Listed(ReaderMessage([](json& c) { c["gun"]["particle"] = "zz"; })));
  EXPECT_EQ(EnumOf(Def("material").at("properties").at("state")),
            Listed(ReaderMessage([](json& c) { c["materials"][0]["state"] = "plasma"; })));
  EXPECT_EQ(EnumOf(top.at("transport").at("properties").at("compton")),
            Listed(ReaderMessage([](json& c) { c["transport"]["compton"] = "zz"; }), "one of: "));
  EXPECT_EQ(EnumOf(top.at("output").at("properties").at("photons").at("properties").at("format")),
            Listed(ReaderMessage([](json& c) { c["output"]["photons"]["format"] = "zz"; })));
  EXPECT_EQ(EnumOf(top.at("transport").at("properties").at("rayleigh")),
            Listed(ReaderMessage([](json& c) { c["transport"]["rayleigh"] = "zz"; }), "one of: "));
}

// An editor finds the schema through a "$schema" key, which the reader takes
// (a string) and the run ignores.
TEST(ConfigSchemaTest, SchemaKeyIsAcceptedAndIgnored) {
  EXPECT_EQ(ReaderMessage([](json& c) { c["$schema"] = "../docs/zqxrays.schema.json"; }),
            "accepted");
  EXPECT_NE(ReaderMessage([](json& c) { c["$schema"] = 5; }).find("$schema: must be"),
            std::string::npos);
}
