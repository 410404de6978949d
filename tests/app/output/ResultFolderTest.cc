// The output folder of `zqxrays run` and `zqxrays xtr` is replaced as a whole
// or not at all: a new result drops every file of the previous one, and each
// way the writing can fail (the name taken by a file or by a folder of other
// files, a parent one may not write into, a full disk) leaves the previous
// result byte for byte and no temporary folder.
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

TEST(ResultFolderTest, NewResultReplacesThePreviousOneWhole) {
  ZqxraysRun run;
  run.Write("config.json", ZqCerenkovSlabConfig().dump());
  ASSERT_EQ(run.Run("run config.json --output out --seed 8"), 0) << run.Stderr();
  const auto fresh = ZqFolderContent(run.Dir() / "out");
  ASSERT_EQ(run.Run("run config.json --output out"), 0) << run.Stderr();
  // A file of an earlier result (another process name) goes with the rest.
  run.Write("out/Other_energy.csv", "energy_low_eV,energy_high_eV,count\n");
  ASSERT_EQ(run.Run("run config.json --output out/ --seed 8"), 0) << run.Stderr();
  // Only run.json (times, host) and log.txt may differ.
  auto again = ZqFolderContent(run.Dir() / "out");
  auto freshResults = fresh;
  for (const char* file : {"run.json", "log.txt"}) {
    EXPECT_EQ(again.erase(file), 1u);
    freshResults.erase(file);
  }
  EXPECT_EQ(again, freshResults);
  const auto all = ZqFolderContent(run.Dir());
  EXPECT_EQ(all.size(), 2u) << "a temporary folder is left"; // config.json, out
}

struct Fault {
  const char* what;
  const char* command;                        // "run" or "xtr"
  const char* output;                         // the --output argument
  bool previous;                              // a good result is there first
  std::function<void(const fs::path&)> setUp; // then this, given the scratch folder
  const char* prefix;                         // shell commands before the program
  bool dropPrivileges;                        // run as an unprivileged user
  int status;
  const char* message;
};

TEST(ResultFolderTest, FailuresLeaveThePreviousResultAndNoTemporaryFolder) {
  const auto makeFile = [](const fs::path& dir) { std::ofstream(dir / "out") << "keep me\n"; };
  const auto addForeignFile = [](const fs::path& dir) {
    std::ofstream(dir / "out" / "notes.txt") << "mine\n";
  };
  const auto addForeignFolder = [](const fs::path& dir) {
    fs::remove(dir / "out" / "summary.json");
    fs::create_directory(dir / "out" / "summary.json");
  };
  const auto lockParent = [](const fs::path& dir) {
    fs::permissions(dir / "locked",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  };
  const bool root = ::geteuid() == 0;
  // No file may grow: every write fails as on a full disk.
  const char* fullDisk = "trap '' XFSZ; ulimit -f 0;";
  const std::vector<Fault> cases = {
      {"name taken by a file", "run", "out", false, makeFile, "", false, 2, "is not a folder"},
      {"xtr: name taken by a file", "xtr", "out", false, makeFile, "", false, 2, "is not a folder"},
      {"folder of other files", "run", "out", true, addForeignFile, "", false, 2,
       "holds \"notes.txt\", which is not a zqxrays result"},
      {"result name taken by a folder", "xtr", "out", true, addForeignFolder, "", false, 2,
       "holds \"summary.json\""},
      {"unwritable parent", "run", "locked/out", true, lockParent, "", root, 2,
       "is not a folder one may write into"},
      {"full disk", "run", "out", true, nullptr, fullDisk, false, 1, "File too large"},
      {"xtr: full disk", "xtr", "out", true, nullptr, fullDisk, false, 1, "File too large"},
  };
  for (const Fault& fault : cases) {
    SCOPED_TRACE(fault.what);
    ZqxraysRun run;
    const std::string command = fault.command;
    run.Write("config.json",
              (command == "run" ? ZqCerenkovSlabConfig() : ZqRegularStackConfig()).dump());
    const fs::path result = run.Dir() / fault.output;
    fs::create_directories(result.parent_path());
    if (fault.previous) {
      ASSERT_EQ(run.Run(command + " config.json --output " + fault.output), 0) << run.Stderr();
    }
    if (fault.setUp) {
      fault.setUp(run.Dir());
    }
    const auto before = ZqFolderContent(run.Dir());
    const auto previous = fs::is_directory(result) ? ZqFolderContent(result) : before;
    const std::string runner = fault.dropPrivileges ? "setpriv --reuid=65534 --regid=65534 "
                                                      "--clear-groups"
                                                    : "";
    EXPECT_EQ(run.Run(command + " config.json --output " + fault.output, fault.prefix, runner),
              fault.status);
    EXPECT_NE(run.Stderr().find(fault.message), std::string::npos) << run.Stderr();
    EXPECT_EQ(ZqFolderContent(run.Dir()), before);
    if (fs::is_directory(result)) {
      EXPECT_EQ(ZqFolderContent(result), previous);
      EXPECT_EQ(ZqFolderContent(result.parent_path()).size(),
                result.parent_path() == run.Dir() ? before.size() : 1u);
    }
    std::error_code ignored;
    fs::permissions(result.parent_path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
}

} // namespace
