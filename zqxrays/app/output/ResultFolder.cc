#include "zqxrays/app/output/ResultFolder.hh"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string SystemError() {
  return std::strerror(errno);
}

bool IsResultFile(const fs::directory_entry& entry) {
  std::error_code code;
  if (!entry.is_regular_file(code) || entry.is_symlink(code)) {
    return false;
  }
  const std::string name = entry.path().filename().string();
  const auto endsWith = [&name](const std::string& end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  return name == "summary.json" || name == "xtr-tables.json" || name == "run.json" ||
         name == "log.txt" || name == "validation.json" || name == "merge.json" ||
         name == "report.md" || endsWith(".csv") || endsWith(".h5") || endsWith(".png");
}

// Writes the whole text and flushes it to the disk; false with errno set.
bool WriteFile(const fs::path& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const char* data = content.data();
  std::size_t left = content.size();
  int failure = 0;
  while (failure == 0 && left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written > 0) {
      data += written;
      left -= static_cast<std::size_t>(written);
    } else if (written == 0) {
      failure = EIO;
    } else if (errno != EINTR) {
      failure = errno;
    }
  }
  if (failure == 0 && ::fsync(fd) != 0) {
    failure = errno;
  }
  if (::close(fd) != 0 && failure == 0) {
    failure = errno;
  }
  errno = failure;
  return failure == 0;
}

// Flushes a file written elsewhere to the disk.
bool SyncFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool good = ::fsync(fd) == 0;
  ::close(fd);
  return good;
}

// Flushes a folder's entries (new names, renames) to the disk.
bool SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool good = ::fsync(fd) == 0;
  ::close(fd);
  return good;
}

// A fresh, empty folder beside `final`, named after it and hidden.
bool MakeTemporary(const fs::path& final, const char* role, fs::path& folder) {
  std::string name =
      (final.parent_path() / ("." + final.filename().string() + "." + role + "-XXXXXX")).string();
  std::vector<char> text(name.begin(), name.end());
  text.push_back('\0');
  if (::mkdtemp(text.data()) == nullptr) {
    return false;
  }
  folder = text.data();
  // The permissions of a folder made by mkdir, not mkdtemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::chmod(folder.c_str(), 0777 & ~mask) != 0) {
    ::rmdir(folder.c_str());
    return false;
  }
  return true;
}

} // namespace

ZqResultFolder::ZqResultFolder(const std::string& path) : fGiven(path) {
  if (path.empty()) {
    return;
  }
  std::error_code code;
  fs::path absolute = fs::absolute(path, code).lexically_normal();
  if (!absolute.has_filename()) {
    absolute = absolute.parent_path();
  }
  // A link to a folder stands for the folder it names.
  const fs::path resolved = fs::weakly_canonical(absolute, code);
  fFinal = code ? absolute : resolved;
}

ZqResultFolder::~ZqResultFolder() {
  Discard();
}

void ZqResultFolder::Discard() {
  std::error_code ignored;
  if (!fTemporary.empty()) {
    fs::remove_all(fTemporary, ignored);
  }
  fTemporary.clear();
}

bool ZqResultFolder::CheckReplaceable(std::string& error) const {
  if (fFinal.empty()) {
    error = "the output folder must have a name";
    return false;
  }
  if (fFinal == fFinal.root_path()) {
    error = "the root folder cannot be the output folder";
    return false;
  }
  std::error_code code;
  const fs::file_status status = fs::status(fFinal, code);
  if (!fs::exists(status)) {
    return true;
  }
  if (!fs::is_directory(status)) {
    error = Quoted(fGiven) + " exists and is not a folder";
    return false;
  }
  for (fs::directory_iterator it(fFinal, code), end; !code && it != end; it.increment(code)) {
    if (!IsResultFile(*it)) {
      error = Quoted(fGiven) + " holds " + Quoted(it->path().filename().string()) +
              ", which is not a zqxrays result; give a new folder or one of earlier results";
      return false;
    }
  }
  if (code) {
    error = "cannot read the folder " + Quoted(fGiven) + ": " + code.message();
    return false;
  }
  return true;
}

bool ZqResultFolder::CheckTarget(std::string& error) const {
  if (!CheckReplaceable(error)) {
    return false;
  }
  fs::path ancestor = fFinal.parent_path();
  std::error_code code;
  while (!fs::exists(ancestor, code) && ancestor != ancestor.root_path()) {
    ancestor = ancestor.parent_path();
  }
  if (!fs::is_directory(ancestor, code) || ::access(ancestor.c_str(), W_OK | X_OK) != 0) {
    error = "cannot create the output folder " + Quoted(fGiven) + ": " + ancestor.string() +
            " is not a folder one may write into";
    return false;
  }
  return true;
}

bool ZqResultFolder::Fill(const fs::path& folder, const std::map<std::string, std::string>& files,
                          std::string& error) const {
  std::error_code code;
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    if (files.count(it->path().filename().string()) == 0 && !SyncFile(it->path())) {
      error = "cannot write " + Quoted(it->path().filename().string()) + " for " + Quoted(fGiven) +
              ": " + SystemError();
      return false;
    }
  }
  for (const auto& [name, content] : files) {
    if (!WriteFile(folder / name, content)) {
      error = "cannot write " + Quoted(name) + " for " + Quoted(fGiven) + ": " + SystemError();
      return false;
    }
  }
  if (!SyncFolder(folder)) {
    error = "cannot write the output folder " + Quoted(fGiven) + ": " + SystemError();
    return false;
  }
  return true;
}

bool ZqResultFolder::Swap(const fs::path& temporary, std::string& error) const {
  std::error_code code;
  if (!fs::exists(fFinal, code)) {
    if (::rename(temporary.c_str(), fFinal.c_str()) != 0) {
      error = "cannot put the output folder " + Quoted(fGiven) + " in place: " + SystemError();
      return false;
    }
    return true;
  }
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, fFinal.c_str(), RENAME_EXCHANGE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    error = "cannot put the output folder " + Quoted(fGiven) + " in place: " + SystemError();
    return false;
  }
  // No atomic exchange on this file system: move the previous result aside
  // (onto an empty folder, which rename replaces), then the new one in, and
  // the previous one back if that fails.
  fs::path aside;
  if (!MakeTemporary(fFinal, "previous", aside) || ::rename(fFinal.c_str(), aside.c_str()) != 0) {
    error = "cannot move the previous output folder " + Quoted(fGiven) + " aside: " + SystemError();
    fs::remove_all(aside, code);
    return false;
  }
  if (::rename(temporary.c_str(), fFinal.c_str()) != 0) {
    error = "cannot put the output folder " + Quoted(fGiven) + " in place: " + SystemError();
    ::rename(aside.c_str(), fFinal.c_str());
    return false;
  }
  fs::remove_all(aside, code);
  return true;
}

bool ZqResultFolder::Write(const std::map<std::string, std::string>& files, std::string& error) {
  return Open(error) && Commit(files, error);
}

bool ZqResultFolder::Open(std::string& error) {
  if (!fTemporary.empty()) {
    return true;
  }
  if (!CheckTarget(error)) {
    return false;
  }
  std::error_code code;
  fs::create_directories(fFinal.parent_path(), code);
  if (code || !MakeTemporary(fFinal, "partial", fTemporary)) {
    error = "cannot create the output folder " + Quoted(fGiven) + ": " +
            (code ? code.message() : SystemError());
    fTemporary.clear();
    return false;
  }
  return true;
}

bool ZqResultFolder::Commit(const std::map<std::string, std::string>& files, std::string& error) {
  if (fTemporary.empty()) {
    throw std::logic_error("ZqResultFolder::Commit: the folder is not open");
  }
  const bool done =
      Fill(fTemporary, files, error) && CheckReplaceable(error) && Swap(fTemporary, error);
  if (done) {
    SyncFolder(fFinal.parent_path());
  }
  // After the exchange the temporary name holds the previous result.
  Discard();
  return done;
}
