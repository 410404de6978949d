// Reads a state that this program wrote (merge.json, the results of a part of
// a run) strictly, member by member: each present, of the type and within the
// range it is written with, integers read whole (2^32 + 20 is not 20, and
// 18446744073709551615 is not -1), so that a merge takes nothing it could not
// have written. A member that is not so is a ZqStateError naming it by its
// path ("summary.processes[0].photons_total").
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>

class ZqStateError : public std::invalid_argument {
public:
  ZqStateError(const std::string& field, const std::string& message);
};

class ZqStateReader {
public:
  // A value (not owned, it must outlive the reader) at a path.
  explicit ZqStateReader(const nlohmann::json& value, std::string path = "");

  // A member of an object, an element of an array: present, or an error.
  ZqStateReader operator[](const std::string& key) const;
  ZqStateReader operator[](std::size_t index) const;
  // The elements of an array.
  std::size_t Size() const;
  bool IsNull() const { return fValue->is_null(); }

  // An integer number from min to max.
  long long Integer(long long min, long long max) const;
  // A finite number (an integer one too) from min to max.
  double Number(double min, double max) const;
  bool Boolean() const;
  std::string String() const;
  // An integer written as a decimal string (it may exceed 64 bits): one of
  // 0 or more, below 2^128, and one with an optional '-', within 128 signed bits.
  unsigned __int128 Decimal() const;
  __int128 SignedDecimal() const;
  const nlohmann::json& Value() const { return *fValue; }

  const std::string& GetPath() const { return fPath; }
  [[noreturn]] void Fail(const std::string& message) const;

private:
  const nlohmann::json* fValue;
  std::string fPath;
};
