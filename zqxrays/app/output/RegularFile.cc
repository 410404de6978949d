#include "zqxrays/app/output/RegularFile.hh"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reason a file of this type is not read.
std::string NotRegular(mode_t mode) {
  const char* what = S_ISDIR(mode)    ? "a folder"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "not a regular file";
  return std::string("is ") + what + ", not a regular file";
}

// The file opened for reading, without waiting on a FIFO or a device, if it
// is a regular file; -1 with errno or the reason.
int OpenRegular(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return -1;
  }
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    error = known ? NotRegular(status.st_mode)
                  : std::string("cannot be looked at: ") + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

} // namespace

ZqFileRead ZqReadRegularFile(const std::string& path, std::string& content, std::string& error) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) {
    return ZqFileRead::kMissing;
  }
  const int fd = OpenRegular(path, error);
  if (fd < 0) {
    return ZqFileRead::kRefused;
  }
  content.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      content.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return ZqFileRead::kRefused;
    }
  }
  ::close(fd);
  return ZqFileRead::kRead;
}

bool ZqCheckRegularFile(const std::string& path, std::string& error) {
  const int fd = OpenRegular(path, error);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}
