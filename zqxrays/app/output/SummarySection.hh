// A part of a run's result that another observer keeps beside the per-process
// statistics of ZqRunSummary: its entry in "summary.json", its files in the
// output folder and its lines on the console.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <ostream>
#include <string>

class ZqSummarySection {
public:
  virtual ~ZqSummarySection() = default;
  virtual nlohmann::json ToJson() = 0;
  // File name (no folder) and content.
  virtual std::map<std::string, std::string> OutputFiles() = 0;
  virtual void Print(std::ostream& out) = 0;
};
