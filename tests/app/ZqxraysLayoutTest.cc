// What the README documents of the files, checked against the documentation
// itself: the columns of the photon records and of the generation records are
// those of the README's tables, in order; and the summary's numbers are the
// documented sums of the photon records (every photon's energy rounded to
// 2^-40 eV and summed as integers, the standard deviation of the photons per
// event), which merge.json holds with all their digits.
#include "support/CsvRows.hh"
#include "support/ZqxraysRun.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The column names of the README's table that follows the first line holding
// `marker`: the backticked names of each row's first cell, in order, "`a_x`
// ... `a_z`" standing for a_x, a_y, a_z.
std::vector<std::string> DocumentedColumns(const std::string& marker) {
  std::istringstream readme(ZqReadFile(fs::path(ZQ_SOURCE_DIR) / "README.md"));
  std::string line;
  while (std::getline(readme, line) && line.find(marker) == std::string::npos) {
  }
  std::vector<std::string> columns;
  bool inTable = false;
  while (std::getline(readme, line)) {
    if (line.rfind("|", 0) != 0) {
      if (inTable) {
        break;
      }
      continue;
    }
    inTable = true;
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    if (cell.find("---") != std::string::npos || cell.find('`') == std::string::npos) {
      continue; // the rule under the header, the header
    }
    const std::regex token("`([^`]+)`|\\.\\.\\.");
    bool range = false;
    for (std::sregex_iterator it(cell.begin(), cell.end(), token), end; it != end; ++it) {
      if ((*it)[0] == "...") {
        range = true;
        continue;
      }
      const std::string name = (*it)[1];
      if (range) {
        // From the name before to this one, through the letters between.
        const std::string from = columns.back();
        const std::size_t at = from.find_first_of("xyz");
        for (char letter = static_cast<char>(from[at] + 1); letter < name[at]; ++letter) {
          columns.push_back(from.substr(0, at) + letter + from.substr(at + 1));
        }
        range = false;
      }
      columns.push_back(name);
    }
  }
  return columns;
}

// The scintillator example with Cerenkov light, a few hundred photons an
// event over four events.
json Config() {
  json config =
      json::parse(ZqReadFile(fs::path(ZQ_SOURCE_DIR) / "examples" / "scintillator-muon.json"));
  config["processes"][0]["yield_factor"] = 0.03;
  config["processes"].push_back({{"type", "Cerenkov"}});
  config["events"] = 4;
  return config;
}

} // namespace

TEST(ZqxraysLayoutTest, RecordFilesHaveTheColumnsOfTheReadmeTables) {
  ZqxraysRun run;
  json config = Config();
  config["output"] = {{"photons", {{"format", "csv"}}}};
  run.Write("tracks.json", config.dump());
  config.erase("output");
  config["optical_photons"] = {{"mode", "gensteps"}, {"format", "csv"}};
  run.Write("gensteps.json", config.dump());
  ASSERT_EQ(run.Run("run tracks.json --output tracks"), 0) << run.Stderr();
  ASSERT_EQ(run.Run("run gensteps.json --output gensteps"), 0) << run.Stderr();
  const std::vector<std::string> photons = DocumentedColumns("The columns, in order:");
  const std::vector<std::string> gensteps =
      DocumentedColumns("The columns of a generation record, in order");
  EXPECT_EQ(photons.size(), 15u);
  EXPECT_EQ(gensteps.size(), 30u);
  EXPECT_EQ(ZqReadCsvRows(run.Dir() / "tracks" / "photons.csv").at(0), photons);
  EXPECT_EQ(ZqReadCsvRows(run.Dir() / "gensteps" / "gensteps.csv").at(0), gensteps);
}

TEST(ZqxraysLayoutTest, SummarySumsAreTheDocumentedSumsOfThePhotons) {
  ZqxraysRun run;
  json config = Config();
  config["output"] = {{"photons", {{"format", "csv"}}}};
  run.Write("config.json", config.dump());
  ASSERT_EQ(run.Run("run config.json --output out"), 0) << run.Stderr();
  const auto rows = ZqReadCsvRows(run.Dir() / "out" / "photons.csv");
  const std::vector<std::string>& header = rows.at(0);
  const auto column = [&header](const char* name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  // Per process: the photons of each event, and the energies in 2^-40 eV.
  struct Sums {
    std::map<int, long long> perEvent;
    __int128 quanta = 0;
  };
  std::map<std::string, Sums> sums;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    Sums& own = sums[rows[i].at(column("process"))];
    ++own.perEvent[std::stoi(rows[i].at(column("event")))];
    own.quanta +=
        static_cast<__int128>(std::llround(std::stod(rows[i].at(column("energy_eV"))) * 0x1p40));
  }
  const json summary = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
  const json state = json::parse(ZqReadFile(run.Dir() / "out" / "merge.json"));
  ASSERT_EQ(summary.at("processes").size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    const json& process = summary.at("processes")[p];
    const Sums& own = sums[process.at("name").get<std::string>()];
    SCOPED_TRACE(process.at("name").get<std::string>());
    ASSERT_EQ(own.perEvent.size(), 4u);
    long long total = 0;
    long long squares = 0;
    for (const auto& [event, count] : own.perEvent) {
      total += count;
      squares += count * count;
    }
    const double mean = total / 4.0;
    EXPECT_EQ(process.at("photons_total").get<long long>(), total);
    EXPECT_DOUBLE_EQ(process.at("photons_per_event_mean").get<double>(), mean);
    EXPECT_NEAR(process.at("photons_per_event_rms").get<double>(),
                std::sqrt(squares / 4.0 - mean * mean), 1e-9 * mean);
    EXPECT_EQ(process.at("energy_sum_eV").get<double>(), static_cast<double>(own.quanta) * 0x1p-40);
    const json& kept = state.at("summary").at("processes")[p];
    EXPECT_EQ(kept.at("photons_squared_sum"), std::to_string(squares));
    EXPECT_EQ(kept.at("energy_sum_quanta"), std::to_string(static_cast<long long>(own.quanta)));
  }
}
