// The `histograms` block of a process entry: what the reader refuses (naming
// the dotted path and what is allowed), and how choices override defaults.
#include "zqxrays/app/config/HistogramSettings.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

// Checks histogram choices at two stages. Config wraps a `histograms` block in a small complete
// run configuration with one process, so an error can only come from that block and its path
// starts with processes[0]. ZqParseRunConfig judges each block without knowing the default axes;
// the settings it stores are then applied to axes given by the test, where a choice can still
// clash with a default it did not replace. Both stages report an error as a dotted field and a
// message, and an empty optional means success.
json Config(const std::string& type, const json& histograms) {
  return {{"materials", {{{"nist", "Air, Dry (near sea level)"}}}},
          {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {100, 100, 100}}}},
          {"gun",
           {{"particle", "e-"},
            {"kinetic_energy_MeV", 100},
            {"position_mm", {0, 0, 0}},
            {"direction", {0, 0, 1}}}},
          {"processes", {{{"type", type}, {"histograms", histograms}}}}};
}

struct BadBlock {
  const char* type;
  json histograms;
  const char* field;
  const char* message;
};

// The bin counts 0 and 100001 lie just outside the allowed range, and 2.5 shows that a fraction is
// refused rather than truncated. Equal bounds (3 and 3) are refused too, so max must be strictly
// greater than min. Messages are matched by a fragment, but the field must match exactly.
TEST(HistogramSettingsTest, ReaderRefusesBadBlocksNamingFieldAndAllowedValues) {
  const std::vector<BadBlock> cases = {
      {"Cerenkov", json::array(), "processes[0].histograms", "object with any of energy"},
      {"Cerenkov",
       {{"energi", json::object()}},
       "processes[0].histograms.energi",
       "allowed: energy, angle, time"},
      {"Cerenkov",
       {{"energy_scaled", json::object()}},
       "processes[0].histograms.energy_scaled",
       "allowed: energy, angle, time"},
      {"Cerenkov", {{"time", 5}}, "processes[0].histograms.time", "any of bins, min, max, log"},
      {"Cerenkov",
       {{"time", {{"bins", 0}}}},
       "processes[0].histograms.time.bins",
       "integer from 1 to 100000"},
      {"Cerenkov",
       {{"time", {{"bins", 2.5}}}},
       "processes[0].histograms.time.bins",
       "integer from 1 to 100000"},
      {"Cerenkov",
       {{"time", {{"bins", 100001}}}},
       "processes[0].histograms.time.bins",
       "integer from 1 to 100000"},
      {"Cerenkov",
       {{"angle", {{"min", "0"}}}},
       "processes[0].histograms.angle.min",
       "finite number, 0 or more"},
      {"Cerenkov",
       {{"angle", {{"min", -0.1}}}},
       "processes[0].histograms.angle.min",
       "finite number, 0 or more"},
      {"Cerenkov",
       {{"energy", {{"min", 3}, {"max", 3}}}},
       "processes[0].histograms.energy.max",
       "greater than min (3)"},
      {"Cerenkov",
       {{"energy", {{"log", 1}}}},
       "processes[0].histograms.energy.log",
       "true or false"},
      {"Cerenkov",
       {{"energy", {{"width", 1}}}},
       "processes[0].histograms.energy.width",
       "allowed: bins, min, max, log"},
  };
  const ZqProcessFactory factory;
  for (const BadBlock& bad : cases) {
    SCOPED_TRACE(bad.histograms.dump());
    ZqRunConfig config;
    const auto error = ZqParseRunConfig(Config(bad.type, bad.histograms), factory, config);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->field, bad.field);
    EXPECT_NE(error->message.find(bad.message), std::string::npos) << error->message;
  }
  // The same key that Cerenkov refuses above is accepted here: the allowed histogram names depend
  // on the process type.
  ZqRunConfig config;
  const auto accepted = ZqParseRunConfig(
      Config("SynchrotronRadiation", {{"energy_scaled", {{"bins", 10}, {"log", true}}}}), factory,
      config);
  EXPECT_FALSE(accepted.has_value()) << accepted->What();
}

// One choice applied to the default axes, with either the energy axis it must give or the error it
// must raise.
struct Applied {
  json histograms;
  const char* field; // empty: accepted, with this energy axis
  const char* message;
  ZqHistogramAxis energy;
};

// Defaults: energy 2 to 3.5 (linear), time 0 to 10; the choices applied one
// histogram at a time, each axis then checked as a whole.
TEST(HistogramSettingsTest, ChoicesOverrideDefaultsAndTheResultMustBeAnAxis) {
  // The error names the key the user wrote, not the default it clashes with. A max of 1.5 falls
  // below the default min of 2, so max is blamed; a min of 4 exceeds the default max of 3.5, so
  // min is blamed. With log on an axis starting at 0, log is blamed when the 0 is the default, but
  // min when the user wrote the 0 as well.
  const std::vector<Applied> cases = {
      {{{"energy", {{"bins", 7}, {"log", true}}}}, "", "", {7, 2.0, 3.5, true}},
      {{{"energy", {{"max", 5}}}}, "", "", {50, 2.0, 5.0, false}},
      {{{"energy", {{"max", 1.5}}}}, "processes[0].histograms.energy.max", "must be below max", {}},
      {{{"energy", {{"min", 4}}}}, "processes[0].histograms.energy.min", "must be below max", {}},
      {{{"time", {{"log", true}}}}, "processes[0].histograms.time.log", "min greater than 0", {}},
      {{{"time", {{"min", 0}, {"log", true}}}},
       "processes[0].histograms.time.min",
       "min greater than 0",
       {}},
  };
  const ZqProcessFactory factory;
  for (const Applied& c : cases) {
    SCOPED_TRACE(c.histograms.dump());
    ZqRunConfig config;
    const auto parsed = ZqParseRunConfig(Config("Cerenkov", c.histograms), factory, config);
    // Blocks that fail later must still parse: the reader cannot see the clash, because the
    // defaults are unknown to it.
    ASSERT_FALSE(parsed.has_value()) << parsed->What();
    // Built afresh for each case, since Apply changes the axes in place.
    ZqHistogramAxes axes{{50, 2.0, 3.5, false}, {50, 0.0, 3.0, false}, {50, 0.0, 10.0, false}, {}};
    const auto error = config.processes[0].histograms.Apply(axes);
    if (std::string(c.field).empty()) {
      ASSERT_FALSE(error.has_value()) << error->What();
      EXPECT_EQ(axes.energy, c.energy);
      // A choice for energy must leave the time axis at its defaults.
      EXPECT_EQ(axes.time, (ZqHistogramAxis{50, 0.0, 10.0, false}));
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->field, c.field);
      EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
  }
  // A default that the set-up made infinite asks for a maximum.
  ZqHistogramSettings none;
  // Set by hand because no reader ran; Apply puts this path in front of the histogram and key it
  // reports.
  none.field = "processes[1].histograms";
  // Only the time axis has bins. The default-constructed axes around it raise no error, so the one
  // reported is that of the infinite maximum.
  ZqHistogramAxes axes{{}, {}, {50, 0.0, std::numeric_limits<double>::infinity(), false}, {}};
  const auto error = none.Apply(axes);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->field, "processes[1].histograms.time.max");
}

} // namespace
