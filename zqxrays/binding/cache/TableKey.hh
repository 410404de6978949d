// The key of a set of physics tables kept between runs: a 128-bit hash (XXH3)
// of everything the tables depend on, fed in order by the process that builds
// them. Two keys are equal only if the same inputs went in (numbers by their
// bits, text with its length, materials by their composition, density and
// photo-absorption coefficients).
#pragma once

#include <cstdint>
#include <string>

class ZqMaterial;

class ZqTableKey {
public:
  ZqTableKey();
  ~ZqTableKey();
  ZqTableKey(const ZqTableKey&) = delete;
  ZqTableKey& operator=(const ZqTableKey&) = delete;

  ZqTableKey& Add(double value);
  ZqTableKey& Add(long long value);
  ZqTableKey& Add(int value) { return Add(static_cast<long long>(value)); }
  ZqTableKey& Add(bool value) { return Add(static_cast<long long>(value)); }
  ZqTableKey& Add(const std::string& text);
  ZqTableKey& Add(const char* text) { return Add(std::string(text)); }
  // Name, density, electron density, elements (Z, A, mass fraction, atoms per
  // volume) and every interval of its photo-absorption table.
  ZqTableKey& Add(const ZqMaterial& material);

  // The hash of what was added so far, as two 64-bit halves and as 32 hex digits.
  struct Digest {
    std::uint64_t low;
    std::uint64_t high;
    bool operator==(const Digest& other) const { return low == other.low && high == other.high; }
    bool operator!=(const Digest& other) const { return !(*this == other); }
    std::string Hex() const;
  };
  Digest GetDigest() const;
  std::string Hex() const;

private:
  void AddBytes(const void* data, std::size_t size);
  void* fState; // XXH3 state
};
