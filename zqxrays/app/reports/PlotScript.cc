/*
 * Finds a Python script in folders derived from the running executable and runs it as a child
 * process. The constructor searches once and leaves either a path or an empty string, and Run
 * starts nothing on an empty one. Run then blocks until the child ends and reduces its outcome to
 * one int.
 */
#include "zqxrays/app/reports/PlotScript.hh"

#include <cerrno>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptName = "zqxrays-plot.py";

fs::path ProgramFolder() {
  std::error_code code;
  const fs::path program = fs::read_symlink("/proc/self/exe", code);
  return code ? fs::path() : program.parent_path();
}

} // namespace

ZqPlotScript::ZqPlotScript() {
  const fs::path folder = ProgramFolder();
  for (const fs::path& candidate : {folder / "share" / "zqxrays" / kScriptName,
                                    folder.parent_path() / "share" / "zqxrays" / kScriptName}) {
    fSearched += (fSearched.empty() ? "" : ", ") + candidate.string();
    std::error_code code;
    // The first hit wins because fScript is then no longer empty, while both candidates still
    // reach fSearched.
    if (fScript.empty() && fs::is_regular_file(candidate, code)) {
      fScript = candidate.string();
    }
  }
}

int ZqPlotScript::Run(const std::string& folder, const std::string& output, bool quiet) const {
  if (!Found()) {
    return -1;
  }
  const bool system = access("/usr/bin/python3", X_OK) == 0;
  std::string python = system ? "/usr/bin/python3" : "python3";
  std::vector<std::string> words = {python, fScript, folder, "--output", output};
  if (quiet) {
    words.emplace_back("--quiet");
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  // A signal can interrupt the wait, so EINTR retries until the child is reaped.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
