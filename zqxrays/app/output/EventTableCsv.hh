// A table with one row per event, written as CSV: a header line of the column
// names (each with its unit, e.g. "gas1_ionisation_MeV"), then one line per row
// with every value printed with the fewest digits that read back as the same
// double (at most 17), integers (event numbers, counts) as integers, so that a table read back from
// its text (Parse) holds exactly the numbers it was written from. The rows are kept as numbers
// until the table is written, so that the rows of a table of later events can be appended to it
// (and replayed) as they were.
#pragma once

#include <optional>
#include <string>
#include <vector>

class ZqEventTableCsv {
public:
  explicit ZqEventTableCsv(std::vector<std::string> columns);

  // The table of a text that Content() wrote, or nothing with the reason (the
  // line and what is wrong with it).
  static std::optional<ZqEventTableCsv> Parse(const std::string& content, std::string& error);

  // One value per column.
  void AddRow(const std::vector<double>& values);
  std::size_t GetNumberOfRows() const { return fRows; }
  const std::vector<std::string>& GetColumns() const { return fColumns; }
  // Row i, one value per column.
  std::vector<double> GetRow(std::size_t i) const;
  // The header and every row.
  std::string Content() const;

private:
  std::vector<std::string> fColumns;
  std::vector<double> fValues; // the rows so far, one after the other
  std::size_t fRows = 0;
};
