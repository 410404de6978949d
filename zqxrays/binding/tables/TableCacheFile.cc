/*
 * Saves sets of physics tables to disk and restores them for the same key. Write flattens the
 * tables into one payload, puts a header with format, key digest, size and checksum before it, and
 * moves the finished temporary file to its final name. Read checks the header fields in turn,
 * stops at the first that fails, and then rebuilds the tables. Payload and ParsePayload must agree
 * field by field, and so must the headers of Write and Read. A refused or unwritable file is
 * reported through the return value, with the reason in `why`.
 */
#include "zqxrays/binding/tables/TableCacheFile.hh"

#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"

#include <xxhash.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <unistd.h>

namespace {
// Eight characters without a closing null, so its users pass the size explicitly.
constexpr char kMagic[8] = {'Z', 'Q', 'T', 'A', 'B', 'L', 'E', 'S'};
// Read refuses any other number, so a change of the layout needs a new one; otherwise old files
// would be parsed by the new rules.
constexpr std::uint32_t kFormat = 1;
// 48 bytes. It must equal what Write puts before the payload, since Read finds the payload by this
// offset.
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 16 + 8 + 8;

// Copies the bytes in the machine's own order. On a machine of the opposite order format 1 would
// read as 16777216, and Read would refuse the file.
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
    // Copied rather than cast: after a one-byte flag the next eight-byte field is not aligned.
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

// A null table or vector is written as flag 0 and count 0, which keeps its position. One table
// with one vector of two nodes takes 8 + 9 + 9 + 32 = 58 bytes.
std::string Payload(const std::vector<const ZqPhysicsTable*>& tables) {
  std::string out;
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
        Put(out, vector->Energy(j));
        Put(out, (*vector)(j));
      }
    }
  }
  return out;
}

// A count read from the file, refused if it cannot fit in what is left.
bool GetCount(Reader& in, std::size_t bytesPerItem, std::size_t& count) {
  std::uint64_t value = 0;
  // Dividing avoids the overflow that value * bytesPerItem could have. With 40 bytes left and 16
  // per item, 2 passes and 3 is refused, so a wrong count cannot cause a huge allocation.
  if (!in.Get(value) || value > in.Left() / bytesPerItem) {
    return false;
  }
  count = static_cast<std::size_t>(value);
  return true;
}

bool ParsePayload(Reader& in, std::vector<ZqOwnedTable>& tables) {
  std::size_t count = 0;
  // The smallest table or vector is 9 bytes, a flag and a count.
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
      // The class of the saved vector is not in the file: each comes back as a free vector with
      // the same nodes.
      auto vector = std::make_unique<ZqPhysicsFreeVector>(nodes);
      for (std::size_t j = 0; j < nodes; ++j) {
        double energy = 0.0;
        double value = 0.0;
        // These reads cannot fail, because GetCount has checked that all the nodes fit in what is
        // left.
        in.Get(energy);
        in.Get(value);
        vector->PutValue(j, energy, value);
      }
      // The table reserved room for all its vectors, so push_back does not allocate and cannot
      // throw after release() has given up ownership.
      table->push_back(vector.release());
    }
    tables.push_back(std::move(table));
  }
  // Bytes left over mean that the counts do not describe the payload.
  return in.Left() == 0;
}

// A name for the temporary file that no other writer, thread or process, uses.
std::string TemporaryPath(const std::string& path) {
  // The counter separates threads of one process, the process number separates processes, and the
  // random number helps where process numbers coincide, as on two machines sharing a folder.
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(device());
}
} // namespace

void ZqTableDeleter::operator()(ZqPhysicsTable* table) const {
  // Must come first: deleting the table alone would leave its vectors allocated.
  table->clearAndDestroy();
  delete table;
}

// True only if the table exists, has exactly this many vectors, and each is present with exactly
// this many nodes. With vectors = 0 an empty table passes whatever nodes is.
bool ZqTableCacheFile::HasShape(const ZqPhysicsTable* table, std::size_t vectors,
                                std::size_t nodes) {
  if (table == nullptr || table->size() != vectors) {
    return false;
  }
  for (std::size_t i = 0; i < vectors; ++i) {
    if ((*table)(i) == nullptr || (*table)(i)->GetVectorLength() != nodes) {
      return false;
    }
  }
  return true;
}

// The key is part of the name, so tables of one kind made from different inputs lie side by side:
// kind "a" and key text "1f" give a-1f.zqtables.
std::string ZqTableCacheFile::PathFor(const std::string& directory, const std::string& kind,
                                      const ZqTableKey& key) {
  return (std::filesystem::path(directory) / (kind + "-" + key.Hex() + ".zqtables")).string();
}

bool ZqTableCacheFile::Write(const std::string& path, const ZqTableKey& key,
                             const std::vector<const ZqPhysicsTable*>& tables, std::string& why) {
  const std::string payload = Payload(tables);
  std::string header(kMagic, sizeof kMagic);
  Put(header, kFormat);
  // Read takes this field to stay in step but does not check its value.
  Put(header, std::uint32_t{0});
  const ZqTableKey::Digest digest = key.GetDigest();
  Put(header, digest.low);
  Put(header, digest.high);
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
  // Written beside the target, so that the rename stays within one folder and readers find either
  // the previous file or the complete new one.
  const std::string temporary = TemporaryPath(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    // Closed before the test, because buffered bytes may fail to reach the disk only at this
    // point.
    out.close();
    if (!out) {
      why = "cannot write " + temporary;
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    // The message is composed before the removal, which overwrites `error`.
    why = "cannot rename " + temporary + " to " + path + ": " + error.message();
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

std::vector<ZqOwnedTable> ZqTableCacheFile::Read(const std::string& path, const ZqTableKey& key,
                                                 std::string& why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = "no file " + path;
    return {};
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Reader in(bytes.data(), bytes.size());
  char magic[sizeof kMagic] = {};
  std::uint32_t format = 0;
  std::uint32_t reserved = 0;
  ZqTableKey::Digest digest{};
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
  // Results are not tested here: if the file ends within these bytes, nothing is left and the
  // reads below fail.
  for (char& c : magic) {
    in.Get(c);
  }
  if (!(in.Get(format) && in.Get(reserved) && in.Get(digest.low) && in.Get(digest.high) &&
        in.Get(size) && in.Get(checksum)) ||
      std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    why = path + " is not a table file (or its header is cut short)";
    return {};
  }
  if (format != kFormat) {
    why = path + " has table format " + std::to_string(format) + ", not " + std::to_string(kFormat);
    return {};
  }
  // The digest inside the file decides, not its name, so a renamed or copied file is still refused
  // for another key.
  if (!(digest == key.GetDigest())) {
    why = path + " holds tables of other inputs (stale)";
    return {};
  }
  // The header was read in full, so the subtraction cannot wrap around. Testing the size before
  // the checksum lets a shortened file be reported as such.
  if (size != bytes.size() - kHeaderSize) {
    why = path + " has " + std::to_string(bytes.size() - kHeaderSize) +
          " bytes of tables where its header says " + std::to_string(size) + " (truncated?)";
    return {};
  }
  const char* payload = bytes.data() + kHeaderSize;
  if (XXH3_64bits(payload, bytes.size() - kHeaderSize) != checksum) {
    why = path + " is damaged (checksum mismatch)";
    return {};
  }
  Reader tablesIn(payload, bytes.size() - kHeaderSize);
  std::vector<ZqOwnedTable> tables;
  if (!ParsePayload(tablesIn, tables)) {
    why = path + " has inconsistent table sizes";
    return {};
  }
  // `why` is left untouched on success; a file holding zero tables also gives an empty list.
  return tables;
}
