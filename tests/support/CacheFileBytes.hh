// The bytes of a table cache file in the layout that TableCacheFile.hh
// documents, for tests that change a number and keep the file sound: a
// 48-byte header (magic word, format, reserved word, 128-bit key, payload
// size, XXH3 checksum of the payload), then the payload: the number of tables
// and per table a presence byte, its number of vectors and per vector a
// presence byte, its number of nodes and per node its energy and value.
#pragma once

#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

class CacheFileBytes {
public:
  static constexpr std::size_t kHeaderSize = 48;

  explicit CacheFileBytes(std::string bytes) : fBytes(std::move(bytes)) {}

  const std::string& Bytes() const { return fBytes; }

  // Node `node` of vector `vector` of table `table`: its energy, or its value.
  double Get(std::size_t table, std::size_t vector, std::size_t node, bool value) const {
    double number = 0.0;
    std::memcpy(&number, fBytes.data() + Offset(table, vector, node, value), sizeof number);
    return number;
  }
  // Sets it and makes the checksum that of the new payload.
  void Set(std::size_t table, std::size_t vector, std::size_t node, bool value, double number) {
    std::memcpy(fBytes.data() + Offset(table, vector, node, value), &number, sizeof number);
    const std::uint64_t checksum =
        XXH3_64bits(fBytes.data() + kHeaderSize, fBytes.size() - kHeaderSize);
    std::memcpy(fBytes.data() + 40, &checksum, sizeof checksum);
  }

private:
  std::uint64_t Count(std::size_t at) const {
    std::uint64_t count = 0;
    std::memcpy(&count, fBytes.data() + at, sizeof count);
    return count;
  }
  std::size_t Offset(std::size_t table, std::size_t vector, std::size_t node, bool value) const {
    std::size_t at = kHeaderSize + 8; // past the number of tables
    for (std::size_t t = 0;; ++t) {
      const std::uint64_t vectors = Count(at + 1);
      at += 9;
      for (std::size_t v = 0; v < vectors; ++v) {
        const std::uint64_t nodes = Count(at + 1);
        at += 9;
        if (t == table && v == vector) {
          if (node >= nodes) {
            throw std::out_of_range("no such node in the table file");
          }
          return at + 16 * node + (value ? 8 : 0);
        }
        at += 16 * nodes;
      }
      if (t == table) {
        throw std::out_of_range("no such vector in the table file");
      }
    }
  }

  std::string fBytes;
};
