#include "zqxrays/app/output/ResultFolder.hh"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string SystemError() {
  // Reads errno, so it must be called before another system call can change it.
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
         name == "report.md" || name == ZqResultFolder::kCompletionMarker || endsWith(".csv") ||
         endsWith(".h5") || endsWith(".png");
}

// The temporary folder inside a folder that is written inside, and its kind
// left behind by a run that was killed.
constexpr const char* kInsidePrefix = ".zqxrays-partial-";

bool IsInsideTemporary(const fs::directory_entry& entry) {
  std::error_code code;
  return entry.is_directory(code) && !entry.is_symlink(code) &&
         entry.path().filename().string().rfind(kInsidePrefix, 0) == 0;
}

// Whether a folder is the root of a mounted file system (a container's
// volume, say), which no rename can move.
bool IsMountPoint(const fs::path& folder) {
  struct statx info {};
  if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_BASIC_STATS, &info) == 0 &&
      (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  struct stat own {};
  struct stat parent {};
  return ::stat(folder.c_str(), &own) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0 &&
         own.st_dev != parent.st_dev;
}

// Whether a folder may be renamed in its parent: no mount point, and not a
// folder of another user in a parent with the sticky bit (as /tmp).
bool Renamable(const fs::path& folder, std::string& why) {
  if (IsMountPoint(folder)) {
    why = "a mount point";
    return false;
  }
  struct stat own {};
  struct stat parent {};
  if (::stat(folder.c_str(), &own) != 0 || ::stat(folder.parent_path().c_str(), &parent) != 0) {
    why = SystemError();
    return false;
  }
  const uid_t user = ::geteuid();
  if ((parent.st_mode & S_ISVTX) != 0 && user != 0 && own.st_uid != user && parent.st_uid != user) {
    why = "another user's folder in a folder with the sticky bit";
    return false;
  }
  return true;
}

// Writes the whole text and flushes it to the disk; false with errno set.
bool WriteFile(const fs::path& path, const std::string& content) {
  // O_EXCL makes an existing name an error instead of overwriting the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const char* data = content.data();
  std::size_t left = content.size();
  int failure = 0;
  while (failure == 0 && left > 0) {
    // write() may take only part: of 10 bytes with 4 written, the loop goes on with the other 6.
    // An interrupted call is repeated, and a return of 0 counts as an error so that the loop
    // cannot run for ever.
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
  // The file is closed after a failure too, but an error of close() does not replace an earlier
  // one.
  if (::close(fd) != 0 && failure == 0) {
    failure = errno;
  }
  // Set last, because fsync and close may have changed errno since the failure that the caller is
  // to report.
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

// A fresh, empty folder in `parent`, its name the prefix and six random
// characters.
bool MakeTemporary(const fs::path& parent, const std::string& prefix, fs::path& folder) {
  std::string name = (parent / (prefix + "XXXXXX")).string();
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
  const auto plain = [](fs::path p) {
    p = p.lexically_normal();
    return p.has_filename() ? p : p.parent_path();
  };
  fs::path absolute = plain(fs::absolute(path, code));
  // A link stands for the folder it names, one that names nothing yet for the
  // folder it would name (made there, not in place of the link).
  for (int hops = 0; hops < 40 && fs::is_symlink(absolute, code); ++hops) {
    const fs::path target = fs::read_symlink(absolute, code);
    if (code) {
      break;
    }
    absolute = plain(target.is_absolute() ? target : absolute.parent_path() / target);
  }
  const fs::path resolved = fs::weakly_canonical(absolute, code);
  fFinal = code ? absolute : resolved;
}

std::string ZqResultFolder::Hidden(const char* role) const {
  return "." + fFinal.filename().string() + "." + role + "-";
}

ZqResultFolder::~ZqResultFolder() {
  Discard();
}

// Takes the error code instead of throwing, as the destructor calls it. Clearing the path marks
// the folder as not open, so a second call does nothing.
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
    if (!IsResultFile(*it) && !IsInsideTemporary(*it)) {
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

ZqResultFolder::Way ZqResultFolder::FindWay(std::string& error) const {
  if (!CheckReplaceable(error)) {
    return Way::kNone;
  }
  fs::path ancestor = fFinal.parent_path();
  std::error_code code;
  while (!fs::exists(ancestor, code) && ancestor != ancestor.root_path()) {
    ancestor = ancestor.parent_path();
  }
  const bool writable =
      fs::is_directory(ancestor, code) && ::access(ancestor.c_str(), W_OK | X_OK) == 0;
  const std::string unwritable = "cannot create the output folder " + Quoted(fGiven) + ": " +
                                 ancestor.string() + " is not a folder one may write into";
  if (!fs::exists(fFinal, code)) {
    if (!writable) {
      error = unwritable;
      return Way::kNone;
    }
    return Way::kExchange;
  }
  // An existing folder is exchanged for the new one where its parent lets it
  // be renamed, and written inside where it cannot be.
  std::string why = "in a folder one may not write into";
  if (writable && Renamable(fFinal, why)) {
    return Way::kExchange;
  }
  if (::access(fFinal.c_str(), W_OK | X_OK) == 0) {
    return Way::kInside;
  }
  error = writable ? Quoted(fGiven) + " cannot be exchanged (" + why +
                         ") and is not a folder one may write into"
                   : unwritable;
  return Way::kNone;
}

bool ZqResultFolder::CheckTarget(std::string& error) const {
  return FindWay(error) != Way::kNone;
}

bool ZqResultFolder::Fill(const fs::path& folder, const std::map<std::string, std::string>& files,
                          std::string& error) const {
  std::error_code code;
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    // Files already in the folder, written there between Open and Commit, only need flushing;
    // names in `files` are left to WriteFile below.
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
  // Comes after the files, so that the flushed folder lists their names.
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
  if (!MakeTemporary(fFinal.parent_path(), Hidden("previous"), aside) ||
      ::rename(fFinal.c_str(), aside.c_str()) != 0) {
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

bool ZqResultFolder::PutInside(const fs::path& temporary, std::string& error) const {
  const auto failed = [&](const std::string& what) {
    error = "cannot " + what + " in the output folder " + Quoted(fGiven) + ": " + SystemError();
    return false;
  };
  // From here on the folder is incomplete until its marker is back.
  const fs::path marker = fFinal / kCompletionMarker;
  if ((::unlink(marker.c_str()) != 0 && errno != ENOENT) || !SyncFolder(fFinal)) {
    return failed("remove " + Quoted(kCompletionMarker));
  }
  const auto entries = [](const fs::path& folder) {
    std::vector<fs::directory_entry> all;
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
      all.push_back(*it);
    }
    return all;
  };
  std::map<std::string, std::uintmax_t> written;
  for (const fs::directory_entry& entry : entries(temporary)) {
    const std::string name = entry.path().filename().string();
    std::error_code code;
    written[name] = entry.file_size(code);
    if (::rename(entry.path().c_str(), (fFinal / name).c_str()) != 0) {
      return failed("put " + Quoted(name) + " in place");
    }
  }
  // The previous result's other files, and the temporary folders of runs
  // that were killed.
  for (const fs::directory_entry& entry : entries(fFinal)) {
    if (entry.path() == temporary || written.count(entry.path().filename().string()) > 0) {
      continue;
    }
    std::error_code ignored;
    if (IsInsideTemporary(entry)) {
      fs::remove_all(entry.path(), ignored);
    } else if (IsResultFile(entry) && !fs::remove(entry.path(), ignored)) {
      return failed("remove the previous " + Quoted(entry.path().filename().string()));
    }
  }
  nlohmann::json files = nlohmann::json::array();
  for (const auto& [name, bytes] : written) {
    files.push_back({{"name", name}, {"bytes", bytes}});
  }
  const std::string content = nlohmann::json{{"files", files}}.dump(2) + "\n";
  if (!WriteFile(temporary / kCompletionMarker, content) ||
      ::rename((temporary / kCompletionMarker).c_str(), marker.c_str()) != 0 ||
      !SyncFolder(fFinal)) {
    return failed("write " + Quoted(kCompletionMarker));
  }
  return true;
}

bool ZqResultFolder::Write(const std::map<std::string, std::string>& files, std::string& error) {
  return Open(error) && Commit(files, error);
}

bool ZqResultFolder::Open(std::string& error) {
  if (!fTemporary.empty()) {
    return true;
  }
  const Way way = FindWay(error);
  if (way == Way::kNone) {
    return false;
  }
  fInside = way == Way::kInside;
  std::error_code code;
  if (!fInside) {
    fs::create_directories(fFinal.parent_path(), code);
  }
  if (code || !(fInside ? MakeTemporary(fFinal, kInsidePrefix, fTemporary)
                        : MakeTemporary(fFinal.parent_path(), Hidden("partial"), fTemporary))) {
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
  const bool done = Fill(fTemporary, files, error) && CheckReplaceable(error) &&
                    (fInside ? PutInside(fTemporary, error) : Swap(fTemporary, error));
  if (done && !fInside) {
    SyncFolder(fFinal.parent_path());
  }
  // After the exchange the temporary name holds the previous result.
  Discard();
  return done;
}
