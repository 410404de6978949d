// The XTR radiators of a run configuration: a configured name labels a
// radiator and leaves its physics alone, so two radiators of one regular kind
// under two names both take the resonance angle tables, unless the setting
// resonance_angle_tables turns them off.
#include "support/ConsoleCapture.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using json = nlohmann::json;

// Takes four radiators from JSON through parsing and set-up to the built processes, then reads
// back each one's name and resonance table setting. The names are chosen to mislead: the model and
// gamma radiators carry names that begin like a regular radiator's, so a decision based on the
// name instead of the kind would show up. Results are compared by position, so the processes must
// keep the order of the configuration.
TEST(XTRFactoryTest, NamesLabelRadiatorsAndTheAngleTablesAreASetting) {
  const auto stack = [](const char* type, const char* layer) {
    return json{{"type", type},
                {"radiator_layer", layer},
                {"plate_material", "Polypropylene"},
                {"gas_material", "Air, Dry (near sea level)"},
                {"plate_thickness_mm", 0.015},
                {"gas_thickness_mm", 0.2},
                {"plate_count", 20}};
  };
  json front = stack("RegularXTRadiator", "front");
  json back = stack("RegularXTRadiator", "back");
  json model = stack("TranspRegXTRmodel", "model");
  json gamma = stack("GammaXTRadiator", "gamma");
  // The front radiator gets no name and is expected to carry its type as its process name.
  back["name"] = "back radiator";
  model["name"] = "RegularXTRmodel 2";
  model["resonance_angle_tables"] = false;
  gamma["name"] = "RegularXTRmodel";
  gamma["alpha_plate"] = 20.0;
  gamma["alpha_gas"] = 5.0;
  // Each radiator refers to its layer by name, so these four names must match those passed to
  // stack above.
  json layers = json::array();
  for (const char* name : {"front", "back", "model", "gamma"}) {
    layers.push_back(
        {{"name", name}, {"material", "Air, Dry (near sea level)"}, {"thickness_mm", 4.3}});
  }
  const json document = {
      {"materials", {{{"nist", "Polypropylene"}}, {{"nist", "Air, Dry (near sea level)"}}}},
      {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {1000, 1000, 1000}}}},
      {"layers", layers},
      {"gun",
       {{"particle", "e-"},
        {"kinetic_energy_MeV", 2000},
        {"position_mm", {0, 0, -400}},
        {"direction", {0, 0, 1}}}},
      {"processes", {front, back, model, gamma}}};

  const ZqProcessFactory factory;
  ZqRunConfig config;
  const auto parseError = ZqParseRunConfig(document, factory, config);
  ASSERT_FALSE(parseError) << parseError->What();
  ZqConfigError error;
  ConsoleCapture quiet;
  const auto setup = ZqRunSetup::Build(config, factory, error);
  ASSERT_NE(setup, nullptr) << error.What();

  struct Expected {
    std::string name;
    bool resonance;
  };
  // In the order front, back, model, gamma. The model is false through its setting; gamma is false
  // without one, although its name begins with "Regular".
  const std::vector<Expected> expected = {{"RegularXTRadiator", true},
                                          {"back radiator", true},
                                          {"RegularXTRmodel 2", false},
                                          {"RegularXTRmodel", false}};
  // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(setup->GetProcesses().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The set-up hands out general processes; the cast gives null for one that is not an XTR
    // radiator, which the next check catches before it is used.
    const auto* xtr = dynamic_cast<const ZqVXTRenergyLoss*>(setup->GetProcesses()[i].get());
    ASSERT_NE(xtr, nullptr);
    EXPECT_EQ(xtr->GetProcessName(), expected[i].name);
    EXPECT_EQ(xtr->GetResonanceAngleTables(), expected[i].resonance) << expected[i].name;
  }
}
