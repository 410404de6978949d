// The set-up's warnings of physics a run leaves out: showers of an
// electromagnetic gun in thick layers, photons beyond the X-ray transport's
// 800 keV, and yields by particle type that depend on the step size. Each
// case is a small configuration built as `zqxrays run` builds it.
#include "zqxrays/app/PhysicsWarnings.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// A gun along +z through a 10 mm layer of BGO in air.
json Configuration() {
  return json::parse(R"json({
    "materials": [{"nist": "Bismuth Germanium oxide"}, {"nist": "Air, Dry (near sea level)"}],
    "world": {"material": "Air, Dry (near sea level)", "size_mm": [100, 100, 100]},
    "layers": [{"name": "crystal", "material": "Bismuth Germanium oxide", "thickness_mm": 10}],
    "gun": {"particle": "e-", "kinetic_energy_MeV": 100, "position_mm": [0, 0, -20],
            "direction": [0, 0, 1]},
    "processes": [{"type": "SynchrotronRadiation"}],
    "events": 1
  })json");
}

// The set-up's warnings of a configuration, as "field: message", those that
// contain `about` (other warnings of the set-up left out).
std::vector<std::string> Warnings(const json& document, const std::string& about) {
  static const ZqProcessFactory factory;
  ZqRunConfig config;
  const auto error = ZqParseRunConfig(document, factory, config);
  EXPECT_FALSE(error) << error->What();
  ZqConfigError failure;
  const auto setup = ZqRunSetup::Build(config, factory, failure);
  EXPECT_NE(setup, nullptr) << failure.What();
  std::vector<std::string> warnings;
  for (const ZqConfigError& warning : setup->GetWarnings()) {
    if (warning.What().find(about) != std::string::npos) {
      warnings.push_back(warning.What());
    }
  }
  return warnings;
}

} // namespace

// Electrons and gammas above the critical energy of BGO (13 MeV) whose path
// crosses more than 0.1 radiation length of it (X0 = 11.2 mm) are warned of,
// naming the layer; thinner layers, lower energies and muons are not.
TEST(PhysicsWarningsTest, ShowersThatAreNotSimulatedAreAnnounced) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    bool warned;
  };
  const Case cases[] = {
      {"e- of 100 MeV in 10 mm", [](json&) {}, true},
      {"gamma of 100 MeV in 10 mm", [](json& c) { c["gun"]["particle"] = "gamma"; }, true},
      {"e+ crossing the layer at 60 degrees in 6 mm",
       [](json& c) {
         c["gun"]["particle"] = "e+";
         c["layers"][0]["thickness_mm"] = 6;
         c["gun"]["direction"] = {0.866, 0, 0.5};
       },
       true},
      {"e- of 100 MeV in 1 mm", [](json& c) { c["layers"][0]["thickness_mm"] = 1; }, false},
      {"e- of 5 MeV in 10 mm", [](json& c) { c["gun"]["kinetic_energy_MeV"] = 5; }, false},
      {"mu- of 100 MeV in 10 mm", [](json& c) { c["gun"]["particle"] = "mu-"; }, false},
      {"e- of 100 MeV leaving the layer behind",
       [](json& c) {
         c["gun"]["direction"] = {0, 0, -1};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json config = Configuration();
    c.change(config);
    const std::vector<std::string> warnings = Warnings(config, "showers are not simulated");
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(warnings[0].rfind("gun: showers are not simulated: the gun's ", 0), 0u)
          << warnings[0];
      EXPECT_NE(warnings[0].find("radiation lengths (X0 = 11.2 mm) of \"Bismuth Germanium oxide\" "
                                 "(layer \"crystal\") above its critical energy of 13.1 MeV"),
                std::string::npos)
          << warnings[0];
    }
  }
}

// A radiator layer of the stack mixture (a material the set-up builds for
// that layer) is on the gun's path like any other: 2 GeV electrons through
// the foam TRD meet far less than 0.1 radiation length of any material; a
// world of lead oxide around it is warned of.
TEST(PhysicsWarningsTest, StackMixtureLayersAreOnTheGunsPathToo) {
  std::ifstream file(std::string(ZQ_SOURCE_DIR) + "/examples/trd-foam.json");
  json config = json::parse(file);
  EXPECT_TRUE(Warnings(config, "showers are not simulated").empty());
  config["materials"].push_back({{"nist", "Lead Oxide"}});
  config["world"]["material"] = "Lead Oxide";
  const std::vector<std::string> warnings = Warnings(config, "showers are not simulated");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("\"Lead Oxide\" (the world)"), std::string::npos) << warnings[0];
}

// The critical energy where the radiative stopping power of electrons equals
// the collision one: 24.8 MeV in copper (PDG, Review of Particle Physics,
// "Passage of particles through matter", the figure of the two definitions of
// the critical energy for copper), within 5 %.
TEST(PhysicsWarningsTest, CriticalEnergyOfCopper) {
  const ZqMaterial* copper =
      ZqMaterial::BuildElementary("PhysicsWarningsTest copper", "Cu", 0.0, kStateSolid);
  ASSERT_NE(copper, nullptr);
  EXPECT_NEAR(ZqCriticalEnergy(*copper), 24.8, 0.05 * 24.8);
}

// With X-ray transport, a gun of gammas above 800 keV and synchrotron light
// whose one-in-a-million hardest photons lie above it (20 GeV electrons in
// 1 T: critical energy 266 keV) are warned of; 10 GeV electrons (the hardest
// one in a million at 744 keV) and runs without transport are not.
TEST(PhysicsWarningsTest, PhotonsAboveTheTransportsRangeAreAnnounced) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* warning; // the start of the one warning, or null for none
  };
  const auto vacuum = [](json& c) {
    c["materials"][0] = json::parse(
        R"({"name": "vacuum", "formula": "H2", "density_g_cm3": 1e-25, "state": "gas"})");
    c["world"]["material"] = "vacuum";
    c["layers"][0]["material"] = "vacuum";
    c["materials"].erase(1);
    c["magnetic_field_tesla"] = {0, 1, 0};
    c["transport"]["xrays"] = true;
  };
  const Case cases[] = {
      {"gammas of 2 MeV",
       [](json& c) {
         c["gun"]["particle"] = "gamma";
         c["gun"]["kinetic_energy_MeV"] = 2;
         c["transport"]["xrays"] = true;
       },
       "gun: the gun's gammas of 2 MeV lie above 800 keV, where the X-ray transport's cross "
       "sections end"},
      {"gammas of 2 MeV without transport",
       [](json& c) {
         c["gun"]["particle"] = "gamma";
         c["gun"]["kinetic_energy_MeV"] = 2;
       },
       nullptr},
      {"synchrotron light of 20 GeV electrons",
       [&](json& c) {
         vacuum(c);
         c["gun"]["kinetic_energy_MeV"] = 20000;
       },
       "processes[0]: one in a million of its photons lies above 2.98 MeV"},
      {"synchrotron light of 10 GeV electrons",
       [&](json& c) {
         vacuum(c);
         c["gun"]["kinetic_energy_MeV"] = 10000;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json config = Configuration();
    c.change(config);
    config["layers"][0]["thickness_mm"] = 0.1; // no shower warning
    const std::vector<std::string> warnings = Warnings(config, "800 keV");
    ASSERT_EQ(warnings.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
    }
  }
}

// Yields by particle type read at each step's deposit make the light depend
// on the steps: warned of, unless the vectors give the light of a stopping
// particle.
TEST(PhysicsWarningsTest, StepDependentYieldsAreAnnounced) {
  json config = Configuration();
  config["layers"][0]["thickness_mm"] = 0.1;
  config["materials"][0]["properties"] = json::parse(R"({
    "FASTCOMPONENT": {"energies_eV": [2.5, 3.0], "values": [1, 1]},
    "ELECTRONSCINTILLATIONYIELD": {"energies_MeV": [0.1, 10], "values": [800, 80000]}})");
  config["materials"][0]["constants"] =
      json::parse(R"({"RESOLUTIONSCALE": 1, "FASTTIMECONSTANT": 300})");
  config["processes"][0] = json::parse(R"({"type": "Scintillation", "by_particle_type": true})");
  const std::vector<std::string> warnings = Warnings(config, "yields by particle type");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("processes[0]: the yields by particle type are read at each step's "
                              "deposit, so the light depends on the step size",
                              0),
            0u)
      << warnings[0];
  config["processes"][0]["yield_table"] = "stopping";
  EXPECT_TRUE(Warnings(config, "yields by particle type").empty());
}
