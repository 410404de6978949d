// The library's messages (Zqcout) go to log.txt of the result folder, not to
// the screen, unless --verbose asks for them there too; the library's
// warnings still reach the screen; a merge joins the parts' logs in event
// order; a log never grows without bound.
#include "zqxrays/app/output/LibraryLog.hh"

#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"
#include "zqxrays/binding/support/Ios.hh"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Printed by the radiator of ZqRegularStackConfig when it is made, whatever
// its verbosity.
const std::string kPlates = "the number of TR radiator plates = 20";

TEST(LibraryLogTest, MessagesGoToLogTxtAndToTheScreenOnlyWithVerbose) {
  ZqxraysRun run;
  nlohmann::json config = ZqRegularStackConfig();
  config["events"] = 2;
  run.Write("config.json", config.dump());
  for (const std::string command : {"run", "xtr"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(run.Run(command + " config.json --output " + command), 0) << run.Stderr();
    EXPECT_EQ(run.Stdout().find(kPlates), std::string::npos) << run.Stdout();
    EXPECT_EQ(run.Stderr().find(kPlates), std::string::npos) << run.Stderr();
    EXPECT_NE(ZqReadFile(run.Dir() / command / "log.txt").find(kPlates), std::string::npos);
    ASSERT_EQ(run.Run(command + " config.json --verbose --output verbose-" + command), 0);
    EXPECT_NE(run.Stdout().find(kPlates), std::string::npos) << run.Stdout();
    EXPECT_NE(ZqReadFile(run.Dir() / ("verbose-" + command) / "log.txt").find(kPlates),
              std::string::npos);
  }
  // A library warning (a damaged table in the cache) still reaches the screen.
  for (const auto& entry : std::filesystem::directory_iterator(run.Dir() / "cache" / "zqxrays")) {
    std::ofstream(entry.path(), std::ios::trunc) << "damaged";
  }
  ASSERT_EQ(run.Run("run config.json --output repaired"), 0) << run.Stderr();
  EXPECT_NE(run.Stderr().find("XTR tables rebuilt"), std::string::npos) << run.Stderr();
}

TEST(LibraryLogTest, AMergeJoinsThePartsLogsInEventOrder) {
  ZqxraysRun run;
  run.Write("config.json", ZqRegularStackConfig().dump());
  ASSERT_EQ(run.Run("run config.json --no-table-cache --first-event 2 --events 1 --output b"), 0);
  ASSERT_EQ(run.Run("run config.json --no-table-cache --first-event 0 --events 2 --output a"), 0);
  ASSERT_EQ(run.Run("merge merged b a"), 0) << run.Stderr();
  const std::string log = ZqReadFile(run.Dir() / "merged" / "log.txt");
  const std::size_t first = log.find("==== a (events 0 to 1) ====\n");
  const std::size_t second = log.find("==== b (events 2 to 2) ====\n");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
  // Each part's own log follows its line.
  EXPECT_EQ(log.substr(first + 28, second - first - 28), ZqReadFile(run.Dir() / "a" / "log.txt"));
  EXPECT_EQ(log.substr(second + 28), ZqReadFile(run.Dir() / "b" / "log.txt"));
  EXPECT_NE(log.find(kPlates, second), std::string::npos);
}

TEST(LibraryLogTest, KeepsTheLinesOfEveryThreadUpToItsSize) {
  const std::string line(1000, 'x');
  std::string text;
  {
    const ZqLibraryLog log;
    Zqcout << "first line" << std::endl;
    std::thread other([] { Zqcout << "from another thread" << std::endl; });
    other.join();
    for (std::size_t i = 0; i < ZqLibraryLog::kMaxBytes / line.size() + 10; ++i) {
      Zqcout << line << '\n';
    }
    text = log.Text();
  }
  EXPECT_EQ(text.rfind("first line\nfrom another thread\n", 0), 0u);
  const std::string end = "\n[log.txt ends here: ";
  ASSERT_NE(text.find(end), std::string::npos);
  EXPECT_EQ(text.find(end), ZqLibraryLog::kMaxBytes);
  EXPECT_EQ(text.substr(text.size() - 1), "\n");
  EXPECT_LT(text.size(), ZqLibraryLog::kMaxBytes + 200);
}

} // namespace
