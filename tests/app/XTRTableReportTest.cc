// `zqxrays xtr` reports the photons per crossing of the gun's particle: the
// tables' unit-charge yield times the charge squared, as tracking applies it.
#include "support/ZqxraysRun.hh"

#include <nlohmann/json.hpp>

#include <sstream>
#include <vector>

using json = nlohmann::json;

namespace {

// Both runs share one radiator and differ only in the gun's particle, so a difference between
// their tables comes from the charge. The foil stack fills its layer: 20 periods of 0.015 + 0.2 mm
// make 4.3 mm, so a change of the foils or gaps needs a new layer thickness as well.
json Config(const std::string& particle) {
  return {
      {"materials", {{{"nist", "Polypropylene"}}, {{"nist", "Air, Dry (near sea level)"}}}},
      {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {1000, 1000, 1000}}}},
      {"layers",
       {{{"name", "radiator"}, {"material", "Air, Dry (near sea level)"}, {"thickness_mm", 4.3}}}},
      {"gun",
       {{"particle", particle},
        {"kinetic_energy_MeV", 2000},
        {"position_mm", {0, 0, -400}},
        {"direction", {0, 0, 1}}}},
      {"processes",
       {{{"type", "RegularXTRadiator"},
         {"radiator_layer", "radiator"},
         {"plate_material", "Polypropylene"},
         {"gas_material", "Air, Dry (near sea level)"},
         {"plate_thickness_mm", 0.015},
         {"gas_thickness_mm", 0.2},
         {"plate_count", 20}}}}};
}

// Lorentz factor and yield per row of xtr-yield.csv.
std::vector<std::pair<double, double>> Yields(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  // The header is read and dropped first, since std::stod throws on text that is not a number.
  std::getline(in, line);
  std::vector<std::pair<double, double>> yields;
  while (std::getline(in, line)) {
    const std::size_t comma = line.find(',');
    yields.emplace_back(std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1)));
  }
  return yields;
}

TEST(XTRTableReportTest, YieldsPerCrossingCarryTheChargeSquared) {
  ZqxraysRun run;
  run.Write("electron.json", Config("e-").dump());
  run.Write("alpha.json", Config("alpha").dump());
  ASSERT_EQ(run.Run("xtr electron.json --output electron"), 0) << run.Stderr();
  ASSERT_EQ(run.Run("xtr alpha.json --output alpha"), 0) << run.Stderr();
  const auto electron = Yields(ZqReadFile(run.Dir() / "electron" / "xtr-yield.csv"));
  const auto alpha = Yields(ZqReadFile(run.Dir() / "alpha" / "xtr-yield.csv"));
  // Both sizes are asserted before the loop, which indexes the two tables together, and before
  // back(), which needs a row.
  ASSERT_EQ(electron.size(), 50u);
  ASSERT_EQ(alpha.size(), electron.size());
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    EXPECT_EQ(alpha[i].first, electron[i].first);
    // The alpha particle has charge 2, so each yield is 2 * 2 = 4 times the electron's. The
    // tolerance is relative to the yield and leaves room for rounded digits; a row of two zeros
    // passes too.
    EXPECT_NEAR(alpha[i].second, 4.0 * electron[i].second, 1e-8 * alpha[i].second) << "bin " << i;
  }
  // Tables of nothing but zeros would pass the loop above, as 0 is 4 times 0; a positive last
  // yield rules that out.
  EXPECT_GT(electron.back().second, 0.0);
  const json tables = json::parse(ZqReadFile(run.Dir() / "alpha" / "xtr-tables.json"));
  EXPECT_EQ(tables.at("particle"), "alpha");
  EXPECT_EQ(tables.at("charge_squared"), 4.0);
  // The CSV holds 10 digits.
  EXPECT_NEAR(tables.at("bins").back().at("photons_per_crossing").get<double>(),
              alpha.back().second, 1e-9 * alpha.back().second);
}

} // namespace
