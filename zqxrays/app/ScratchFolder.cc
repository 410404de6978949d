#include "zqxrays/app/ScratchFolder.hh"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
    return "host";
  }
  std::string host = name;
  for (char& c : host) {
    c = c == '/' ? '_' : c;
  }
  return host;
}

// The process that made a folder named "<prefix><pid>-<host>-XXXXXX" on this
// machine, or 0 when the name is not of that form or of another machine.
pid_t MakerOf(const std::string& name, const std::string& host) {
  const std::string prefix = ZqScratchFolder::kPrefix;
  if (name.rfind(prefix, 0) != 0) {
    return 0;
  }
  const std::size_t dash = name.find('-', prefix.size());
  const std::size_t last = name.rfind('-');
  if (dash == std::string::npos || last <= dash || name.substr(dash + 1, last - dash - 1) != host) {
    return 0;
  }
  const std::string digits = name.substr(prefix.size(), dash - prefix.size());
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != digits.npos) {
    return 0;
  }
  return static_cast<pid_t>(std::stol(digits));
}

// Removes the scratch folders of this user on this machine whose process has
// ended (a rank that was killed).
void RemoveStale(const fs::path& temporary, const std::string& host) {
  std::error_code code;
  for (fs::directory_iterator it(temporary, code), end; !code && it != end; it.increment(code)) {
    const pid_t maker = MakerOf(it->path().filename().string(), host);
    struct stat status {};
    if (maker <= 0 || ::lstat(it->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid()) {
      continue;
    }
    if (::kill(maker, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

} // namespace

ZqScratchFolder::~ZqScratchFolder() {
  std::error_code ignored;
  if (!fPath.empty()) {
    fs::remove_all(fPath, ignored);
  }
}

bool ZqScratchFolder::Make(std::string& error) {
  std::error_code code;
  const fs::path temporary = fs::temp_directory_path(code);
  if (code) {
    error = "no folder for temporary files: " + code.message();
    return false;
  }
  const std::string host = HostName();
  RemoveStale(temporary, host);
  std::string name =
      (temporary / (std::string(kPrefix) + std::to_string(::getpid()) + "-" + host + "-XXXXXX"))
          .string();
  if (::mkdtemp(name.data()) == nullptr) {
    error = "cannot make a temporary folder for the records in " + temporary.string();
    return false;
  }
  fPath = name;
  return true;
}
