// zqxrays plot: the shipped script draws one PNG per histogram of a run
// folder and the yield and spectra of an xtr folder; a folder of no results,
// or one whose files are not as zqxrays writes them, is refused naming the
// file; a run folder with its figures is still a result folder.
#include "support/ZqxraysRun.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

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

// Every malformed input is exit status 2 with a message naming the file, and
// no traceback: a summary of another form, a CSV cut short, a histogram file
// named by a path out of the folder, a link or a FIFO in a file's place.
TEST(ZqxraysPlotTest, MalformedResultsAreRefusedNamingTheFile) {
  ZqxraysRun run;
  ASSERT_EQ(run.Run("run " + Example("cerenkov-water.json") + " --events 1 --output out"), 0)
      << run.Stderr();
  ASSERT_EQ(run.Run("xtr " + Example("xtr-regular.json") + " --output xtr"), 0) << run.Stderr();
  const fs::path out = run.Dir() / "out";
  const std::string summary = ZqReadFile(out / "summary.json");
  const std::string csv = ZqReadFile(out / "Cerenkov_energy.csv");
  const std::string tables = ZqReadFile(run.Dir() / "xtr" / "xtr-tables.json");
  const std::string bins = std::to_string(
      nlohmann::json::parse(summary)["processes"][0]["energy_histogram"]["bins"].get<int>());
  const std::string fewer = "out/Cerenkov_energy.csv: " + std::to_string(std::stoi(bins) - 1) +
                            " bins, but summary.json gives its axis " + bins;
  const std::string none =
      "out/Cerenkov_energy.csv: 0 bins, but summary.json gives its axis " + bins;
  const auto named = [&](const std::string& file) {
    nlohmann::json s = nlohmann::json::parse(summary);
    s["processes"][0]["energy_histogram"]["file"] = file;
    run.Write("out/summary.json", s.dump());
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* folder;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a summary that is a list", [&] { run.Write("out/summary.json", "[]"); }, "out",
       "out/summary.json: not a JSON object"},
      {"a summary that is no JSON", [&] { run.Write("out/summary.json", "{\"processes\": ["); },
       "out", "out/summary.json: not JSON"},
      {"processes that are a number", [&] { run.Write("out/summary.json", "{\"processes\": 5}"); },
       "out", "out/summary.json: \"processes\" must be a non-empty list of processes"},
      {"a histogram cut to 30 bytes",
       [&] { run.Write("out/Cerenkov_energy.csv", csv.substr(0, 30)); }, "out", none.c_str()},
      {"a histogram of fewer bins than its axis",
       [&] {
         run.Write("out/Cerenkov_energy.csv", csv.substr(0, csv.rfind('\n', csv.size() - 2) + 1));
       },
       "out", fewer.c_str()},
      {"a histogram file out of the folder",
       [&] {
         run.Write("x.csv", csv);
         named("../x.csv");
       },
       "out", "a histogram file '../x.csv' is not a plain file name inside the folder"},
      {"a link out of the folder",
       [&] {
         fs::remove(out / "Cerenkov_energy.csv");
         fs::create_symlink(run.Dir() / "x.csv", out / "Cerenkov_energy.csv");
       },
       "out", "out/Cerenkov_energy.csv: is not a regular file"},
      {"a FIFO in a histogram's place",
       [&] {
         fs::remove(out / "Cerenkov_energy.csv");
         ASSERT_EQ(::mkfifo((out / "Cerenkov_energy.csv").c_str(), 0644), 0);
       },
       "out", "out/Cerenkov_energy.csv: is not a regular file"},
      {"xtr bins that are a number",
       [&] {
         nlohmann::json t = nlohmann::json::parse(tables);
         t["bins"] = 5;
         run.Write("xtr/xtr-tables.json", t.dump());
       },
       "xtr", "xtr/xtr-tables.json: not as zqxrays writes it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.Write("out/summary.json", summary);
    fs::remove(out / "Cerenkov_energy.csv");
    run.Write("out/Cerenkov_energy.csv", csv);
    run.Write("xtr/xtr-tables.json", tables);
    c.change();
    EXPECT_EQ(run.Run(std::string("plot ") + c.folder, "", "timeout 60"), 2);
    EXPECT_NE(run.Stderr().find(c.message), std::string::npos) << run.Stderr();
    EXPECT_EQ(run.Stderr().find("Traceback"), std::string::npos) << run.Stderr();
  }
}

// Figures get the mode of the results beside them: 0644 less the umask.
TEST(ZqxraysPlotTest, FiguresHaveTheModeOfTheResults) {
  ZqxraysRun run;
  for (const auto& [umask, mode] :
       {std::pair<const char*, fs::perms>{"022", fs::perms(0644)}, {"027", fs::perms(0640)}}) {
    SCOPED_TRACE(umask);
    const std::string prefix = std::string("umask ") + umask + ";";
    ASSERT_EQ(run.Run("run " + Example("cerenkov-water.json") + " --events 1 --output out", prefix),
              0)
        << run.Stderr();
    ASSERT_EQ(run.Run("plot out", prefix), 0) << run.Stderr();
    for (const char* file : {"summary.json", "Cerenkov_energy.png", "Cerenkov_time.png"}) {
      EXPECT_EQ(fs::status(run.Dir() / "out" / file).permissions() & fs::perms::all, mode) << file;
    }
  }
}
