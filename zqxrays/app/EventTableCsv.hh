// A table with one row per event, written as CSV: a header line of the column
// names (each with its unit, e.g. "gas1_ionisation_MeV"), then one line per row
// with every value printed with 9 significant digits. The rows are kept as
// text until the table is written.
#pragma once

#include <string>
#include <vector>

class ZqEventTableCsv {
public:
  explicit ZqEventTableCsv(std::vector<std::string> columns);

  // One value per column.
  void AddRow(const std::vector<double>& values);
  std::size_t GetNumberOfRows() const { return fRows; }
  const std::vector<std::string>& GetColumns() const { return fColumns; }
  // The header and every row.
  std::string Content() const;

private:
  std::vector<std::string> fColumns;
  std::string fText; // the rows so far
  std::size_t fRows = 0;
};
