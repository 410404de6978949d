// zqxrays plot: the shipped script draws one PNG per histogram of a run
// folder and the yield and spectra of an xtr folder; a folder of no results
// is refused; a run folder with its figures is still a result folder.
#include "support/ZqxraysRun.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Example(const std::string& name) {
  return ZqShellQuote(fs::path(ZQ_SOURCE_DIR) / "examples" / name);
}

bool IsPng(const fs::path& file) {
  const std::string content = ZqReadFile(file);
  return content.size() > 1000 && content.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// The PNG files of a folder.
std::set<std::string> Figures(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".png") {
      names.insert(entry.path().filename().string());
    }
  }
  return names;
}

} // namespace

// Every histogram the summary names gets its figure, into the folder or into
// --output; the run folder with its figures is replaced by the next run.
TEST(ZqxraysPlotTest, OneFigurePerHistogramOfARun) {
  ZqxraysRun run;
  ASSERT_EQ(run.Run("run " + Example("synchrotron-vacuum.json") + " --events 2 --output out"), 0)
      << run.Stderr();
  ASSERT_EQ(run.Run("plot out"), 0) << run.Stderr();
  const nlohmann::json summary = nlohmann::json::parse(ZqReadFile(run.Dir() / "out/summary.json"));
  std::set<std::string> expected;
  for (const auto& process : summary["processes"]) {
    for (const auto& item : process.items()) {
      if (item.value().is_object() && item.value().contains("file")) {
        const std::string csv = item.value()["file"].get<std::string>();
        expected.insert(csv.substr(0, csv.size() - 4) + ".png");
      }
    }
  }
  EXPECT_EQ(expected.size(), 4u); // energy, angle, time and energy_scaled
  EXPECT_EQ(Figures(run.Dir() / "out"), expected);
  for (const std::string& name : expected) {
    EXPECT_TRUE(IsPng(run.Dir() / "out" / name)) << name;
  }
  ASSERT_EQ(run.Run("plot out --output figures"), 0) << run.Stderr();
  EXPECT_EQ(Figures(run.Dir() / "figures"), expected);
  EXPECT_EQ(run.Run("run " + Example("synchrotron-vacuum.json") + " --events 1 --output out"), 0)
      << run.Stderr();
  EXPECT_TRUE(Figures(run.Dir() / "out").empty());
}

TEST(ZqxraysPlotTest, YieldAndSpectraOfAnXtrFolder) {
  ZqxraysRun run;
  ASSERT_EQ(run.Run("xtr " + Example("xtr-regular.json") + " --output xtr"), 0) << run.Stderr();
  ASSERT_EQ(run.Run("plot xtr"), 0) << run.Stderr();
  EXPECT_EQ(Figures(run.Dir() / "xtr"),
            (std::set<std::string>{"xtr-spectra.png", "xtr-yield.png"}));
  EXPECT_TRUE(IsPng(run.Dir() / "xtr/xtr-spectra.png"));
  EXPECT_TRUE(IsPng(run.Dir() / "xtr/xtr-yield.png"));
}

TEST(ZqxraysPlotTest, RefusesFoldersOfNoResults) {
  ZqxraysRun run;
  EXPECT_EQ(run.Run("plot missing"), 2);
  EXPECT_NE(run.Stderr().find("not a folder"), std::string::npos) << run.Stderr();
  fs::create_directories(run.Dir() / "empty");
  EXPECT_EQ(run.Run("plot empty"), 2);
  EXPECT_NE(run.Stderr().find("summary.json"), std::string::npos) << run.Stderr();
  EXPECT_TRUE(fs::is_empty(run.Dir() / "empty"));
}
