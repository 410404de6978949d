#include "zqxrays/binding/cache/TableCacheFile.hh"

#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"

#include <xxhash.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
constexpr char kMagic[8] = {'Z', 'Q', 'T', 'A', 'B', 'L', 'E', 'S'};
constexpr std::uint32_t kFormat = 1;
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 16 + 8 + 8;

template <class T> void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads fixed-size values from a byte range, failing (for good) at its end.
class Reader {
public:
  Reader(const char* data, std::size_t size) : fData(data), fLeft(size) {}
  template <class T> bool Get(T& value) {
    if (fLeft < sizeof value) {
      return false;
    }
    std::memcpy(&value, fData, sizeof value);
    fData += sizeof value;
    fLeft -= sizeof value;
    return true;
  }
  std::size_t Left() const { return fLeft; }

private:
  const char* fData;
  std::size_t fLeft;
};

// The payload of the tables; false if a number is not finite.
bool Payload(const std::vector<const ZqPhysicsTable*>& tables, std::string& out) {
  Put(out, static_cast<std::uint64_t>(tables.size()));
  for (const ZqPhysicsTable* table : tables) {
    const std::size_t vectors = table != nullptr ? table->size() : 0;
    Put(out, static_cast<std::uint8_t>(table != nullptr));
    Put(out, static_cast<std::uint64_t>(vectors));
    for (std::size_t i = 0; i < vectors; ++i) {
      const ZqPhysicsVector* vector = (*table)(i);
      const std::size_t nodes = vector != nullptr ? vector->GetVectorLength() : 0;
      Put(out, static_cast<std::uint8_t>(vector != nullptr));
      Put(out, static_cast<std::uint64_t>(nodes));
      for (std::size_t j = 0; j < nodes; ++j) {
        if (!std::isfinite(vector->Energy(j)) || !std::isfinite((*vector)(j))) {
          return false;
        }
        Put(out, vector->Energy(j));
        Put(out, (*vector)(j));
      }
    }
  }
  return true;
}

// A count read from the file, refused if it cannot fit in what is left.
bool GetCount(Reader& in, std::size_t bytesPerItem, std::size_t& count) {
  std::uint64_t value = 0;
  if (!in.Get(value) || value > in.Left() / bytesPerItem) {
    return false;
  }
  count = static_cast<std::size_t>(value);
  return true;
}

// The tables of a payload; false for inconsistent sizes (`finite` then true)
// or for a number that is not finite (`finite` false).
bool ParsePayload(Reader& in, std::vector<ZqOwnedTable>& tables, bool& finite) {
  finite = true;
  std::size_t count = 0;
  if (!GetCount(in, 9, count)) {
    return false;
  }
  for (std::size_t t = 0; t < count; ++t) {
    std::uint8_t present = 0;
    std::size_t vectors = 0;
    if (!in.Get(present) || present > 1 || !GetCount(in, 9, vectors)) {
      return false;
    }
    if (present == 0) {
      if (vectors != 0) {
        return false;
      }
      tables.emplace_back(nullptr);
      continue;
    }
    ZqOwnedTable table(new ZqPhysicsTable(vectors));
    for (std::size_t i = 0; i < vectors; ++i) {
      std::uint8_t has = 0;
      std::size_t nodes = 0;
      if (!in.Get(has) || has > 1 || !GetCount(in, 2 * sizeof(double), nodes) ||
          (has == 0 && nodes != 0)) {
        return false;
      }
      if (has == 0) {
        table->push_back(nullptr);
        continue;
      }
      auto vector = std::make_unique<ZqPhysicsFreeVector>(nodes);
      for (std::size_t j = 0; j < nodes; ++j) {
        double energy = 0.0;
        double value = 0.0;
        in.Get(energy);
        in.Get(value);
        if (!std::isfinite(energy) || !std::isfinite(value)) {
          finite = false;
          return false;
        }
        vector->PutValue(j, energy, value);
      }
      table->push_back(vector.release());
    }
    tables.push_back(std::move(table));
  }
  return in.Left() == 0;
}

// A name for the temporary file that no other writer, thread or process, uses.
std::string TemporaryPath(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(device());
}

// A file descriptor closed on scope exit.
class Descriptor {
public:
  explicit Descriptor(int fd) : fFd(fd) {}
  ~Descriptor() {
    if (fFd >= 0) {
      ::close(fFd);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fFd; }
  // Closes now; false (with errno set) if the close reports an error.
  bool Close() {
    const int fd = fFd;
    fFd = -1;
    return ::close(fd) == 0;
  }

private:
  int fFd;
};

// Reads `size` bytes; false on an error or an early end (the file shrank).
bool ReadAll(int fd, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(fd, data, size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// What an entry that is not a regular file is, for the reason of a refusal.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  if (S_ISFIFO(mode)) {
    return "a pipe";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "a device";
  }
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  return "not a regular file";
}
} // namespace

std::string ZqTableCacheFile::PathFor(const std::string& directory, const std::string& kind,
                                      const ZqTableKey::Digest& key) {
  return (std::filesystem::path(directory) / (kind + "-" + key.Hex() + ".zqtables")).string();
}

bool ZqTableCacheFile::Write(const std::string& path, const ZqTableKey::Digest& key,
                             const std::vector<const ZqPhysicsTable*>& tables, std::string& why) {
  std::string payload;
  if (!Payload(tables, payload)) {
    why = "the tables hold a number that is not finite";
    return false;
  }
  if (payload.size() > kMaxPayload) {
    why = "the tables are larger than a table file may be (" + std::to_string(payload.size()) +
          " bytes)";
    return false;
  }
  std::string header(kMagic, sizeof kMagic);
  Put(header, kFormat);
  Put(header, std::uint32_t{0});
  Put(header, key.low);
  Put(header, key.high);
  Put(header, static_cast<std::uint64_t>(payload.size()));
  Put(header, static_cast<std::uint64_t>(XXH3_64bits(payload.data(), payload.size())));

  std::error_code error;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
      why = "cannot create the folder " + target.parent_path().string() + ": " + error.message();
      return false;
    }
  }
  // A new file of its own: never one that is there already, nor through a link.
  const std::string temporary = TemporaryPath(path);
  Descriptor out(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.Get() < 0) {
    why = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  if (!WriteAll(out.Get(), header.data(), header.size()) ||
      !WriteAll(out.Get(), payload.data(), payload.size()) || !out.Close()) {
    why = "cannot write " + temporary + ": " + std::strerror(errno);
    std::filesystem::remove(temporary, error);
    return false;
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    why = "cannot rename " + temporary + " to " + path + ": " + error.message();
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

bool ZqTableCacheFile::Read(const std::string& path, const ZqTableKey::Digest& key,
                            std::vector<ZqOwnedTable>& tables, std::string& why) {
  tables.clear();
  why.clear();
  // Not through a link (into a device, say), and without waiting for a
  // writer of a pipe: the type is checked before anything is read.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return false; // no such entry: a plain miss
    }
    why = errno == ELOOP ? path + " is a symbolic link, never a table file"
                         : path + " cannot be opened: " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    why = path + " cannot be examined: " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    why = path + " is " + KindOf(info.st_mode) + ", not a table file";
    return false;
  }
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  if (fileSize < kHeaderSize) {
    why = path + " is not a table file (or its header is cut short)";
    return false;
  }
  if (fileSize - kHeaderSize > kMaxPayload) {
    why = path + " is larger than a table file may be (" + std::to_string(fileSize) + " bytes)";
    return false;
  }
  std::string bytes(static_cast<std::size_t>(fileSize), '\0');
  if (!ReadAll(file.Get(), bytes.data(), bytes.size())) {
    why = path + " cannot be read whole (truncated while read?)";
    return false;
  }
  Reader in(bytes.data(), bytes.size());
  char magic[sizeof kMagic] = {};
  std::uint32_t format = 0;
  std::uint32_t reserved = 0;
  ZqTableKey::Digest digest{};
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
  for (char& c : magic) {
    in.Get(c);
  }
  in.Get(format);
  in.Get(reserved);
  in.Get(digest.low);
  in.Get(digest.high);
  in.Get(size);
  in.Get(checksum);
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    why = path + " is not a table file";
    return false;
  }
  if (format != kFormat) {
    why = path + " has table format " + std::to_string(format) + ", not " + std::to_string(kFormat);
    return false;
  }
  if (digest != key) {
    why = path + " holds tables of other inputs (stale)";
    return false;
  }
  if (size != bytes.size() - kHeaderSize) {
    why = path + " has " + std::to_string(bytes.size() - kHeaderSize) +
          " bytes of tables where its header says " + std::to_string(size) + " (truncated?)";
    return false;
  }
  const char* payload = bytes.data() + kHeaderSize;
  if (XXH3_64bits(payload, bytes.size() - kHeaderSize) != checksum) {
    why = path + " is damaged (checksum mismatch)";
    return false;
  }
  Reader tablesIn(payload, bytes.size() - kHeaderSize);
  bool finite = true;
  if (!ParsePayload(tablesIn, tables, finite)) {
    tables.clear();
    why = finite ? path + " has inconsistent table sizes"
                 : path + " holds a number that is not finite";
    return false;
  }
  return true;
}
