// `zqxrays xtr` reports the photons per crossing of the gun's particle: the
// tables' unit-charge yield times the charge squared, as tracking applies it.
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"

#include <nlohmann/json.hpp>

#include <sstream>
#include <vector>

using json = nlohmann::json;

namespace {

// Lorentz factor and yield per row of xtr-yield.csv.
std::vector<std::pair<double, double>> Yields(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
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
  run.Write("electron.json", ZqRegularStackConfig("e-").dump());
  run.Write("alpha.json", ZqRegularStackConfig("alpha").dump());
  ASSERT_EQ(run.Run("xtr electron.json --output electron"), 0) << run.Stderr();
  ASSERT_EQ(run.Run("xtr alpha.json --output alpha"), 0) << run.Stderr();
  const auto electron = Yields(ZqReadFile(run.Dir() / "electron" / "xtr-yield.csv"));
  const auto alpha = Yields(ZqReadFile(run.Dir() / "alpha" / "xtr-yield.csv"));
  ASSERT_EQ(electron.size(), 50u);
  ASSERT_EQ(alpha.size(), electron.size());
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    EXPECT_EQ(alpha[i].first, electron[i].first);
    EXPECT_NEAR(alpha[i].second, 4.0 * electron[i].second, 1e-8 * alpha[i].second) << "bin " << i;
  }
  EXPECT_GT(electron.back().second, 0.0);
  const json tables = json::parse(ZqReadFile(run.Dir() / "alpha" / "xtr-tables.json"));
  EXPECT_EQ(tables.at("particle"), "alpha");
  EXPECT_EQ(tables.at("charge_squared"), 4.0);
  // The CSV holds 10 digits.
  EXPECT_NEAR(tables.at("bins").back().at("photons_per_crossing").get<double>(),
              alpha.back().second, 1e-9 * alpha.back().second);
}

} // namespace
