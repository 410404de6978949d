// `zqxrays xtr` reports the photons per crossing of the gun's particle: the
// tables' unit-charge yield times the charge squared, as tracking applies it.
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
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

// `xtr` takes the table options of `run`: its tables go to the same cache,
// from which `xtr` and `run` read them back, built on the threads asked for.
TEST(XTRTableReportTest, TakesTheTableOptionsOfRun) {
  ZqxraysRun run;
  run.Write("stack.json", ZqRegularStackConfig("e-").dump());
  const auto cached = [&run](const std::string& folder) {
    std::vector<std::string> names;
    if (std::filesystem::exists(run.Dir() / folder)) {
      for (const auto& entry : std::filesystem::directory_iterator(run.Dir() / folder)) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  };
  ASSERT_EQ(run.Run("xtr stack.json --output off --no-table-cache --table-threads 2"), 0)
      << run.Stderr();
  EXPECT_TRUE(cached("cache/zqxrays").empty());
  EXPECT_EQ(json::parse(ZqReadFile(run.Dir() / "off" / "run.json")).at("table_threads"), 2);
  // The default cache of run ($XDG_CACHE_HOME/zqxrays), read back by the next xtr.
  ASSERT_EQ(run.Run("xtr stack.json --output built"), 0) << run.Stderr();
  const std::vector<std::string> files = cached("cache/zqxrays");
  ASSERT_EQ(files.size(), 1u);
  std::filesystem::last_write_time(run.Dir() / "cache" / "zqxrays" / files[0],
                                   std::filesystem::file_time_type::clock::now() -
                                       std::chrono::hours(1));
  const auto stamp = std::filesystem::last_write_time(run.Dir() / "cache" / "zqxrays" / files[0]);
  ASSERT_EQ(run.Run("xtr stack.json --output kept"), 0) << run.Stderr();
  EXPECT_EQ(std::filesystem::last_write_time(run.Dir() / "cache" / "zqxrays" / files[0]), stamp);
  for (const char* file : {"xtr-yield.csv", "xtr-spectrum.csv"}) {
    EXPECT_EQ(ZqReadFile(run.Dir() / "kept" / file), ZqReadFile(run.Dir() / "off" / file));
    EXPECT_EQ(ZqReadFile(run.Dir() / "built" / file), ZqReadFile(run.Dir() / "off" / file));
  }
  // A run of the configuration finds the same file; another folder on request.
  ASSERT_EQ(run.Run("run stack.json --events 1 --output events"), 0) << run.Stderr();
  EXPECT_EQ(cached("cache/zqxrays"), files);
  ASSERT_EQ(run.Run("xtr stack.json --output elsewhere --table-cache tables"), 0);
  EXPECT_EQ(cached("tables"), files);
  EXPECT_EQ(run.Run("xtr stack.json --output both --no-table-cache --table-cache x"), 2);
}

} // namespace
