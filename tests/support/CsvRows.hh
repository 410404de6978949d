// Reads a CSV file as the record and histogram writers make it: lines of
// fields split at commas outside quotes, a doubled quote inside quotes
// standing for one. The header is the first row.
#pragma once

#include "support/ZqxraysRun.hh"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> ZqReadCsvRows(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(ZqReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    rows.emplace_back(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        rows.back().emplace_back();
      } else {
        rows.back().back() += c;
      }
    }
  }
  return rows;
}
