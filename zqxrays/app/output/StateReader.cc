#include "zqxrays/app/output/StateReader.hh"

#include "zqxrays/app/config/ConfigFields.hh"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

std::string Text(double x) {
  return ZqConfigFields::Text(x, 17);
}

} // namespace

ZqStateError::ZqStateError(const std::string& field, const std::string& message)
    : std::invalid_argument(field.empty() ? message : field + ": " + message) {}

ZqStateReader::ZqStateReader(const nlohmann::json& value, std::string path)
    : fValue(&value), fPath(std::move(path)) {}

void ZqStateReader::Fail(const std::string& message) const {
  throw ZqStateError(fPath, message);
}

ZqStateReader ZqStateReader::operator[](const std::string& key) const {
  const std::string path = fPath.empty() ? key : fPath + "." + key;
  if (!fValue->is_object()) {
    Fail("must be an object");
  }
  const auto member = fValue->find(key);
  if (member == fValue->end()) {
    throw ZqStateError(path, "missing");
  }
  return ZqStateReader(*member, path);
}

ZqStateReader ZqStateReader::operator[](std::size_t index) const {
  if (index >= Size()) {
    Fail("has no element " + std::to_string(index));
  }
  return ZqStateReader((*fValue)[index], fPath + "[" + std::to_string(index) + "]");
}

std::size_t ZqStateReader::Size() const {
  if (!fValue->is_array()) {
    Fail("must be an array");
  }
  return fValue->size();
}

long long ZqStateReader::Integer(long long min, long long max) const {
  const std::string range =
      "must be an integer from " + std::to_string(min) + " to " + std::to_string(max);
  if (!fValue->is_number_integer()) {
    Fail(range);
  }
  if (fValue->is_number_unsigned()) {
    const auto value = fValue->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) ||
        static_cast<long long>(value) > max || static_cast<long long>(value) < min) {
      Fail(range + ", not " + std::to_string(value));
    }
    return static_cast<long long>(value);
  }
  const auto value = fValue->get<std::int64_t>();
  if (value < min || value > max) {
    Fail(range + ", not " + std::to_string(value));
  }
  return value;
}

double ZqStateReader::Number(double min, double max) const {
  const double value = fValue->is_number() ? fValue->get<double>() : std::nan("");
  if (!(value >= min && value <= max)) {
    Fail("must be a number from " + Text(min) + " to " + Text(max));
  }
  return value;
}

bool ZqStateReader::Boolean() const {
  if (!fValue->is_boolean()) {
    Fail("must be true or false");
  }
  return fValue->get<bool>();
}

std::string ZqStateReader::String() const {
  if (!fValue->is_string()) {
    Fail("must be a string");
  }
  return fValue->get<std::string>();
}

unsigned __int128 ZqStateReader::Decimal() const {
  const std::string digits = String();
  constexpr auto kMax = ~static_cast<unsigned __int128>(0);
  unsigned __int128 value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<unsigned>(c - '0');
    if (c < '0' || c > '9' || value > (kMax - digit) / 10) {
      Fail("\"" + digits + "\" is not a count of 0 to 2^128 - 1 in decimal digits");
    }
    value = value * 10 + digit;
  }
  if (digits.empty()) {
    Fail("an empty count");
  }
  return value;
}

__int128 ZqStateReader::SignedDecimal() const {
  const std::string text = String();
  const bool negative = !text.empty() && text[0] == '-';
  const unsigned __int128 magnitude =
      ZqStateReader(nlohmann::json(negative ? text.substr(1) : text), fPath).Decimal();
  constexpr auto kLimit = static_cast<unsigned __int128>(1) << 127;
  if (magnitude > (negative ? kLimit : kLimit - 1)) {
    Fail("\"" + text + "\" is not a sum within 128 signed bits");
  }
  return negative ? static_cast<__int128>(~magnitude + 1) : static_cast<__int128>(magnitude);
}
