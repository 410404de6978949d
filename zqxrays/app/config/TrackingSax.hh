#pragma once

#include "zqxrays/app/config/ConfigError.hh"
#include "zqxrays/app/config/ConfigFields.hh"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

// Builds the document like nlohmann's own parser while it keeps the path of
// the value being read, so that every failure names its field: a key given
// twice in one object (the library would keep the last silently), a number
// beyond the range of a double, a syntax error.
class ZqTrackingSax {
public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit ZqTrackingSax(nlohmann::json& result) : fDom(result, false) {}

  bool null() { return Value(fDom.null()); }
  bool boolean(bool b) { return Value(fDom.boolean(b)); }
  bool number_integer(number_integer_t x) { return Value(fDom.number_integer(x)); }
  bool number_unsigned(number_unsigned_t x) { return Value(fDom.number_unsigned(x)); }
  bool number_float(number_float_t x, const string_t& text) {
    return Value(fDom.number_float(x, text));
  }
  bool string(string_t& text) { return Value(fDom.string(text)); }
  bool binary(binary_t& data) { return Value(fDom.binary(data)); }
  bool start_object(std::size_t size) {
    fFrames.push_back({false, 0, "", {}});
    return fDom.start_object(size);
  }
  bool key(string_t& name) {
    Frame& frame = fFrames.back();
    frame.key = name;
    if (!frame.keys.insert(name).second) {
      fError = ZqConfigError{Path(), "given twice in one object"};
      return false;
    }
    return fDom.key(name);
  }
  bool end_object() {
    fFrames.pop_back();
    return Value(fDom.end_object());
  }
  bool start_array(std::size_t size) {
    fFrames.push_back({true, 0, "", {}});
    return fDom.start_array(size);
  }
  bool end_array() {
    fFrames.pop_back();
    return Value(fDom.end_array());
  }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    const std::string at = "at byte " + std::to_string(position);
    if (error.id == 406) { // nlohmann's out_of_range for a number literal
      fError = ZqConfigError{Path(), "the number " + token + " " + at +
                                         " is beyond the range of a double (about 1.8e308)"};
    } else {
      fError = ZqConfigError{Path(), std::string("not valid JSON ") + at + ": " + error.what()};
    }
    return false;
  }

  const std::optional<ZqConfigError>& Error() const { return fError; }

private:
  struct Frame {
    bool array;
    std::size_t index; // of the element being read, in an array
    std::string key;   // of the member being read, in an object
    std::set<std::string> keys;
  };

  // After a complete value: the next element of an array follows.
  bool Value(bool ok) {
    if (!fFrames.empty() && fFrames.back().array) {
      ++fFrames.back().index;
    }
    return ok;
  }
  std::string Path() const {
    std::string path;
    for (const Frame& frame : fFrames) {
      path = frame.array ? ZqConfigFields::Index(path, frame.index)
                         : ZqConfigFields::Join(path, frame.key);
    }
    return path;
  }

  nlohmann::detail::json_sax_dom_parser<json> fDom;
  std::vector<Frame> fFrames;
  std::optional<ZqConfigError> fError;
};
