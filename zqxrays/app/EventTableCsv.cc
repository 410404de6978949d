/*
 * Formats each row as text when it is added, and puts the header before the rows when the content
 * is asked for.
 */
#include "zqxrays/app/EventTableCsv.hh"

#include <cstdio>
#include <stdexcept>

ZqEventTableCsv::ZqEventTableCsv(std::vector<std::string> columns) : fColumns(std::move(columns)) {}

void ZqEventTableCsv::AddRow(const std::vector<double>& values) {
  // The check comes before any text is added, so a refused row leaves the table unchanged.
  if (values.size() != fColumns.size()) {
    throw std::invalid_argument("ZqEventTableCsv::AddRow: " + std::to_string(values.size()) +
                                " values for " + std::to_string(fColumns.size()) + " columns");
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", values[i]);
    fText += (i == 0 ? "" : ",") + std::string(text);
  }
  fText += '\n';
  ++fRows;
}

std::string ZqEventTableCsv::Content() const {
  std::string header;
  for (const std::string& column : fColumns) {
    header += (header.empty() ? "" : ",") + column;
  }
  return header + '\n' + fText;
}
