// Runs the built zqxrays program as a user would, in a scratch folder of its
// own (removed afterwards): writes configurations there, runs the program
// through the shell with an optional prefix (limits, a user to run as) and
// keeps its exit status, standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

inline std::string ZqShellQuote(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

inline std::string ZqReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry of a folder (names starting with '.' included) and its content
// ("<folder>" for a sub-folder).
inline std::map<std::string, std::string> ZqFolderContent(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : ZqReadFile(entry.path());
  }
  return files;
}

class ZqxraysRun {
public:
  // A fresh folder named after the running test.
  ZqxraysRun() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    fDir = std::filesystem::temp_directory_path() /
           ("zqxrays-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(fDir);
    std::filesystem::create_directories(fDir);
  }
  ~ZqxraysRun() {
    std::error_code ignored;
    std::filesystem::remove_all(fDir, ignored);
  }
  ZqxraysRun(const ZqxraysRun&) = delete;
  ZqxraysRun& operator=(const ZqxraysRun&) = delete;

  const std::filesystem::path& Dir() const { return fDir; }
  void Write(const std::string& file, const std::string& text) const {
    std::ofstream(fDir / file) << text;
  }

  // Runs "zqxrays <arguments>" in the folder, after the shell commands of
  // `prefix` (e.g. "ulimit -f 0;", which binds the program only) and under
  // `runner` (e.g. a command that drops privileges); the exit status, or -1
  // when killed by a signal. Standard error goes through a pipe, which no
  // file-size limit stops.
  int Run(const std::string& arguments, const std::string& prefix = "",
          const std::string& runner = "") {
    // The program's default table cache lies in the folder, not in the user's home.
    const std::string command =
        "cd " + ZqShellQuote(fDir) + " && export XDG_CACHE_HOME=" + ZqShellQuote(fDir / "cache") +
        " && (" + prefix + " exec " + runner + " " + ZqShellQuote(ZQXRAYS_BINARY) + " " +
        arguments + ") 2>&1 >stdout.txt | cat >stderr.txt; exit ${PIPESTATUS[0]}";
    const int status = std::system(("/bin/bash -c " + ZqShellQuote(command)).c_str());
    fStderr = ZqReadFile(fDir / "stderr.txt");
    fStdout = ZqReadFile(fDir / "stdout.txt");
    std::filesystem::remove(fDir / "stdout.txt");
    std::filesystem::remove(fDir / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Stderr() const { return fStderr; }
  const std::string& Stdout() const { return fStdout; }

private:
  std::filesystem::path fDir;
  std::string fStderr;
  std::string fStdout;
};
