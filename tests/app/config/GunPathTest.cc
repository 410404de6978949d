// The gun's path before any event: the times at which it crosses a volume,
// against the straight crossing at the speeds it has (closed forms for a muon
// that hardly slows, at normal and oblique incidence), and no window where
// the path is not known in advance (a field) or the particle may stop.
#include "zqxrays/app/config/GunPath.hh"

#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

using json = nlohmann::json;

namespace {

// 100 mm of air, then 200 mm of water from z = -50 to 150 mm.
json Config(const char* particle, double energy, const json& direction) {
  return {{"materials", {{{"nist", "Water, Liquid"}}, {{"nist", "Air, Dry (near sea level)"}}}},
          {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {2000, 2000, 1000}}}},
          {"layers",
           {{{"name", "gap"}, {"material", "Air, Dry (near sea level)"}, {"thickness_mm", 100}},
            {{"name", "water"}, {"material", "Water, Liquid"}, {"thickness_mm", 200}}}},
          {"gun",
           {{"particle", particle},
            {"kinetic_energy_MeV", energy},
            {"position_mm", {0, 0, -400}},
            {"direction", direction}}},
          {"processes", {{{"type", "Cerenkov"}}}}};
}

struct Built {
  ZqRunConfig config;
  std::unique_ptr<ZqRunSetup> setup;
};

Built Build(const json& document) {
  static const ZqProcessFactory factory;
  Built built;
  const auto parseError = ZqParseRunConfig(document, factory, built.config);
  EXPECT_FALSE(parseError) << parseError->What();
  ZqConfigError error;
  built.setup = ZqRunSetup::Build(built.config, factory, error);
  EXPECT_NE(built.setup, nullptr) << error.What();
  return built;
}

bool InWater(const ZqGunPath::Segment& segment) {
  return segment.layer == "water";
}

TEST(GunPathTest, CrossingTimesOfAStraightPath) {
  const double c = ZqPhysicalConstants::kSpeedOfLight;
  // A 10 GeV muon loses about 45 MeV in the water: its speed changes by 1e-7.
  for (const auto& [dz, name] : {std::pair{1.0, "normal"}, std::pair{0.8, "oblique"}}) {
    SCOPED_TRACE(name);
    const Built built = Build(Config("mu-", 10000.0, {0.0, std::sqrt(1.0 - dz * dz), dz}));
    const ZqGunPath path(built.config, *built.setup);
    ASSERT_TRUE(path.IsKnown());
    const double beta = path.GetGunBeta();
    EXPECT_NEAR(beta, 0.99994, 1e-5);
    const auto window = path.Within(InWater);
    ASSERT_TRUE(window);
    EXPECT_DOUBLE_EQ(window->earliest, 350.0 / dz / (beta * c));
    EXPECT_GE(window->latest, 550.0 / dz / (beta * c));
    EXPECT_NEAR(window->latest, 550.0 / dz / (beta * c), 1e-6);
    EXPECT_LT(window->slowestBeta, beta);
    EXPECT_NEAR(window->slowestBeta, beta, 1e-6);
  }
}

TEST(GunPathTest, NoWindowWhereThePathIsNotKnownOrTheParticleMayStop) {
  // A 100 MeV proton stops after 77 mm of water (PSTAR's CSDA range).
  const Built stopping = Build(Config("proton", 100.0, {0, 0, 1}));
  const ZqGunPath path(stopping.config, *stopping.setup);
  ASSERT_TRUE(path.IsKnown());
  EXPECT_FALSE(path.Within(InWater));
  EXPECT_TRUE(path.Within([](const ZqGunPath::Segment& s) { return s.layer == "gap"; }));
  json field = Config("mu-", 10000.0, {0, 0, 1});
  field["magnetic_field_tesla"] = {0, 1, 0};
  const Built bent = Build(field);
  EXPECT_FALSE(ZqGunPath(bent.config, *bent.setup).IsKnown());
  const Built neutral = Build(Config("neutron", 100.0, {0, 0, 1}));
  EXPECT_FALSE(ZqGunPath(neutral.config, *neutral.setup).Within(InWater));
}

} // namespace
