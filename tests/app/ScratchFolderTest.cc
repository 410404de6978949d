// The scratch folders of MPI ranks: each named after its process and machine,
// removed with its object, and those of ended processes (ranks that were
// killed) removed by the next one made on the machine, while those of live
// processes, of other machines and of other names stay.
#include "zqxrays/app/ScratchFolder.hh"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The number of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string Host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

} // namespace

TEST(ScratchFolderTest, RemovesTheFoldersOfEndedRanksOnThisMachine) {
  const fs::path temporary =
      fs::temp_directory_path() / ("zqxrays-scratch-test-" + std::to_string(::getpid()));
  fs::remove_all(temporary);
  fs::create_directories(temporary);
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  const std::string prefix = ZqScratchFolder::kPrefix;
  const std::string ended = prefix + std::to_string(EndedProcess()) + "-" + Host() + "-a1B2c3";
  const std::string live = prefix + std::to_string(::getpid()) + "-" + Host() + "-d4E5f6";
  const std::string elsewhere = prefix + std::to_string(EndedProcess()) + "-x" + Host() + "-g7H8i9";
  const std::string older = prefix + "j0K1l2"; // named by an earlier version
  for (const std::string& name : {ended, live, elsewhere, older}) {
    fs::create_directories(temporary / name);
    std::ofstream(temporary / name / "photons.csv") << "event\n";
  }
  {
    ZqScratchFolder scratch;
    std::string error;
    ASSERT_TRUE(scratch.Make(error)) << error;
    EXPECT_EQ(fs::path(scratch.Path()).parent_path(), temporary);
    EXPECT_EQ(fs::path(scratch.Path())
                  .filename()
                  .string()
                  .rfind(prefix + std::to_string(::getpid()) + "-" + Host() + "-", 0),
              0u)
        << scratch.Path();
    EXPECT_TRUE(fs::is_directory(scratch.Path()));
    EXPECT_FALSE(fs::exists(temporary / ended));
    for (const std::string& name : {live, elsewhere, older}) {
      EXPECT_TRUE(fs::exists(temporary / name / "photons.csv")) << name;
    }
  }
  // Its own folder goes with the object.
  int left = 0;
  for (const auto& entry : fs::directory_iterator(temporary)) {
    left += entry.path().filename().string().find(Host() + "-") != std::string::npos &&
            entry.path().filename() != live && entry.path().filename() != elsewhere;
  }
  EXPECT_EQ(left, 0);
  if (before != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  fs::remove_all(temporary);
}
