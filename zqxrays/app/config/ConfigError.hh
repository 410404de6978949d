// A field of the configuration that cannot be used: its path ("processes[0].type",
// "materials[1].properties.RINDEX.values[3]") and what is wrong with it,
// including the allowed values.
#pragma once

#include <string>

struct ZqConfigError {
  std::string field;
  std::string message;

  std::string What() const { return field.empty() ? message : field + ": " + message; }
};
