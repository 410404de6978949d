#include "zqxrays/app/EventTableCsv.hh"

#include <cstdio>
#include <stdexcept>

ZqEventTableCsv::ZqEventTableCsv(std::vector<std::string> columns) : fColumns(std::move(columns)) {}

void ZqEventTableCsv::AddRow(const std::vector<double>& values) {
  if (values.size() != fColumns.size()) {
    throw std::invalid_argument("ZqEventTableCsv::AddRow: " + std::to_string(values.size()) +
                                " values for " + std::to_string(fColumns.size()) + " columns");
  }
  fValues.insert(fValues.end(), values.begin(), values.end());
  ++fRows;
}

std::vector<double> ZqEventTableCsv::GetRow(std::size_t i) const {
  const auto begin = fValues.begin() + static_cast<std::ptrdiff_t>(i * fColumns.size());
  return {begin, begin + static_cast<std::ptrdiff_t>(fColumns.size())};
}

std::string ZqEventTableCsv::Content() const {
  std::string text;
  for (const std::string& column : fColumns) {
    text += (text.empty() ? "" : ",") + column;
  }
  text += '\n';
  for (std::size_t i = 0; i < fValues.size(); ++i) {
    char value[32];
    std::snprintf(value, sizeof value, "%.9g", fValues[i]);
    text += (i % fColumns.size() == 0 ? "" : ",") + std::string(value);
    if ((i + 1) % fColumns.size() == 0) {
      text += '\n';
    }
  }
  return text;
}
