// A column of a table of records (one row per photon, say): its name, which
// carries its unit ("energy_eV", "x_mm"), and the kind of its values. A label
// column holds one of a fixed list of names (a process, a volume); its value
// is the index of the name in that list.
#pragma once

#include <string>
#include <vector>

enum class ZqRecordType { Integer, Real, Label };

struct ZqRecordColumn {
  std::string name;
  ZqRecordType type = ZqRecordType::Real;
  std::vector<std::string> labels; // label columns only: distinct, not empty
};
