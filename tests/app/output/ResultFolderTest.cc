// The output folder of `zqxrays run` and `zqxrays xtr` is replaced as a whole
// or not at all: a new result drops every file of the previous one, and each
// way the writing can fail (the name taken by a file or by a folder of other
// files, a parent one may not write into, a full disk) leaves the previous
// result byte for byte and no temporary folder.
#include "zqxrays/app/output/ResultFolder.hh"
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"

#include <nlohmann/json.hpp>

#include <functional>
#include <set>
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

namespace {

// The commands, joined by the shell, in a mount namespace of their own (the
// mounts go with it), from the scratch folder; the status of the last, or -1
// where no mount namespace can be made (no privilege for it).
int InMountNamespace(ZqxraysRun& run, const std::string& commands) {
  if (std::system("unshare -m true 2>/dev/null") != 0) {
    return -1;
  }
  run.Write("script.sh", "set -u\ncd " + ZqShellQuote(run.Dir()) + "\nexport XDG_CACHE_HOME=" +
                             ZqShellQuote(run.Dir() / "cache") + "\nzqxrays() { " +
                             ZqShellQuote(ZQXRAYS_BINARY) + " \"$@\"; }\n" + commands + "\n");
  const int status =
      std::system(("unshare -m sh " + ZqShellQuote(run.Dir() / "script.sh")).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

} // namespace

// A mount point (a container's mounted volume) cannot be exchanged for a new
// folder: run, merge and validate write inside it, file by file, the
// completion marker last, replacing the previous result's files; what cannot
// be replaced is refused before anything runs.
TEST(ResultFolderTest, MountPointsAreWrittenInsideWithACompletionMarkerLast) {
  ZqxraysRun run;
  run.Write("config.json", ZqCerenkovSlabConfig().dump());
  const std::string mount = "mkdir -p vol && mount -t tmpfs none vol && ";
  const std::string copy = " ; status=$?; mkdir -p copy && cp -a vol/. copy/; exit $status";
  const auto inside = [&](const std::string& commands) {
    fs::remove_all(run.Dir() / "copy");
    return InMountNamespace(run, mount + commands + copy);
  };
  if (inside("true") < 0) {
    GTEST_SKIP() << "no mount namespace may be made here";
  }
  ASSERT_EQ(run.Run("run config.json --seed 3 --output alone"), 0) << run.Stderr();
  // A first result with a file of another, then the run in its place.
  ASSERT_EQ(inside("zqxrays run config.json --seed 4 --output vol >/dev/null 2>err.txt && "
                   "echo x >vol/Other_energy.csv && "
                   "zqxrays run config.json --seed 3 --output vol >/dev/null 2>>err.txt"),
            0)
      << ZqReadFile(run.Dir() / "err.txt");
  auto files = ZqFolderContent(run.Dir() / "copy");
  ASSERT_EQ(files.count(ZqResultFolder::kCompletionMarker), 1u);
  const json marker = json::parse(files.at(ZqResultFolder::kCompletionMarker));
  files.erase(ZqResultFolder::kCompletionMarker);
  std::set<std::string> listed;
  for (const json& file : marker.at("files")) {
    listed.insert(file.at("name").get<std::string>());
    EXPECT_EQ(file.at("bytes").get<std::size_t>(),
              files.at(file.at("name").get<std::string>()).size());
  }
  std::set<std::string> present = Names(run.Dir() / "copy");
  present.erase(ZqResultFolder::kCompletionMarker);
  EXPECT_EQ(listed, present);
  auto alone = ZqFolderContent(run.Dir() / "alone");
  EXPECT_EQ(alone.erase("run.json") + files.erase("run.json"), 2u);
  EXPECT_EQ(files, alone) << "the result of the run, and none of the earlier one's files";

  // merge and validate alike; a folder of other files is refused first.
  ASSERT_EQ(run.Run("run config.json --events 1 --output p0"), 0) << run.Stderr();
  ASSERT_EQ(run.Run("run config.json --events 1 --first-event 1 --output p1"), 0) << run.Stderr();
  EXPECT_EQ(inside("zqxrays merge vol p1 p0 >/dev/null 2>err.txt"), 0)
      << ZqReadFile(run.Dir() / "err.txt");
  EXPECT_EQ(Names(run.Dir() / "copy").count("merge.json"), 1u);
  EXPECT_EQ(Names(run.Dir() / "copy").count(ZqResultFolder::kCompletionMarker), 1u);
  EXPECT_EQ(inside("zqxrays validate --quick --only cerenkov --output vol >/dev/null "
                   "2>err.txt"),
            0)
      << ZqReadFile(run.Dir() / "err.txt");
  EXPECT_EQ(Names(run.Dir() / "copy").count("report.md"), 1u);
  EXPECT_EQ(Names(run.Dir() / "copy").count("summary.json"), 0u);
  EXPECT_EQ(inside("echo mine >vol/notes.txt && zqxrays run config.json --output vol "
                   ">/dev/null 2>err.txt"),
            2);
  EXPECT_NE(ZqReadFile(run.Dir() / "err.txt").find("holds \"notes.txt\""), std::string::npos);
  EXPECT_EQ(Names(run.Dir() / "copy"), std::set<std::string>{"notes.txt"});
}

// An output that is a link naming no folder yet stands for the folder it
// would name: run, merge and validate make it there and leave the link.
TEST(ResultFolderTest, DanglingLinksStandForTheFolderTheyName) {
  ZqxraysRun run;
  run.Write("config.json", ZqCerenkovSlabConfig().dump());
  fs::create_directory(run.Dir() / "results");
  struct Case {
    const char* command;
    const char* file; // that the result holds
  };
  for (const Case& c :
       {Case{"run config.json --output out", "summary.json"}, Case{"merge out p0", "merge.json"},
        Case{"validate --quick --only cerenkov --output out", "report.md"}}) {
    SCOPED_TRACE(c.command);
    fs::remove_all(run.Dir() / "results");
    fs::remove(run.Dir() / "out");
    fs::remove(run.Dir() / "hop");
    fs::create_directory_symlink("results/deeper/one", run.Dir() / "hop");
    fs::create_directory_symlink("hop", run.Dir() / "out");
    if (std::string(c.command).rfind("merge", 0) == 0 && !fs::exists(run.Dir() / "p0")) {
      ASSERT_EQ(run.Run("run config.json --events 1 --output p0"), 0) << run.Stderr();
    }
    EXPECT_EQ(run.Run(c.command), 0) << run.Stderr();
    EXPECT_TRUE(fs::is_symlink(run.Dir() / "out"));
    EXPECT_TRUE(fs::exists(run.Dir() / "results/deeper/one" / c.file));
  }
}
