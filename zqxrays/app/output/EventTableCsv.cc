#include "zqxrays/app/output/EventTableCsv.hh"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) {
    fields.push_back(field);
  }
  // getline yields no field after a final comma: "1,2," would count as two values, not three.
  if (!line.empty() && line.back() == ',') {
    fields.emplace_back();
  }
  return fields;
}

// A whole field as a finite double, exactly as to_chars wrote it.
bool ParseNumber(const std::string& field, double& value) {
  const char* end = field.data() + field.size();
  const auto [last, status] = std::from_chars(field.data(), end, value);
  // The end test refuses trailing characters, as in "1.5x", and isfinite refuses "inf" and "nan",
  // which from_chars accepts.
  return status == std::errc() && last == end && std::isfinite(value);
}

// A value with the fewest digits that read back as the same double; an
// integer (an event number, a count) as an integer, never as "1e+05".
char* Print(char* text, double x) {
  constexpr double kExactIntegers = 0x1p53;
  if (x == std::trunc(x) && std::abs(x) < kExactIntegers) {
    return std::to_chars(text, text + 32, static_cast<long long>(x)).ptr;
  }
  return std::to_chars(text, text + 32, x).ptr;
}

} // namespace

ZqEventTableCsv::ZqEventTableCsv(std::vector<std::string> columns) : fColumns(std::move(columns)) {}

std::optional<ZqEventTableCsv> ZqEventTableCsv::Parse(const std::string& content,
                                                      std::string& error) {
  std::istringstream in(content);
  std::string line;
  if (!std::getline(in, line) || line.empty()) {
    error = "no header line";
    return std::nullopt;
  }
  ZqEventTableCsv table(SplitCommas(line));
  std::vector<double> row(table.fColumns.size());
  for (std::size_t number = 2; std::getline(in, line); ++number) {
    const std::vector<std::string> fields = SplitCommas(line);
    if (fields.size() != row.size()) {
      error = "line " + std::to_string(number) + ": " + std::to_string(fields.size()) +
              " values for " + std::to_string(row.size()) + " columns";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!ParseNumber(fields[i], row[i])) {
        error = "line " + std::to_string(number) + ": \"" + fields[i] + "\" is not a number";
        return std::nullopt;
      }
    }
    table.AddRow(row);
  }
  return table;
}

void ZqEventTableCsv::AddRow(const std::vector<double>& values) {
  // Checked before anything is stored: GetRow and Content find rows by counting values, so fValues
  // must hold whole rows.
  if (values.size() != fColumns.size()) {
    throw std::invalid_argument("ZqEventTableCsv::AddRow: " + std::to_string(values.size()) +
                                " values for " + std::to_string(fColumns.size()) + " columns");
  }
  fValues.insert(fValues.end(), values.begin(), values.end());
  ++fRows;
}

std::vector<double> ZqEventTableCsv::GetRow(std::size_t i) const {
  // With 3 columns, row 2 is the values 6 to 8. The index is not checked and must be below the
  // number of rows.
  const auto begin = fValues.begin() + static_cast<std::ptrdiff_t>(i * fColumns.size());
  return {begin, begin + static_cast<std::ptrdiff_t>(fColumns.size())};
}

std::string ZqEventTableCsv::Content() const {
  std::string header;
  for (const std::string& column : fColumns) {
    header += (header.empty() ? "" : ",") + column;
  }
  // Measured first, so that the text, the largest thing a run with read-out
  // layers holds, is allocated once at its size.
  std::size_t size = header.size() + 1;
  char value[32];
  for (const double x : fValues) {
    size += static_cast<std::size_t>(Print(value, x) - value) + 1;
  }
  std::string text;
  text.reserve(size);
  text += header;
  text += '\n';
  for (std::size_t i = 0; i < fValues.size(); ++i) {
    text.append(value, Print(value, fValues[i]));
    text += (i + 1) % fColumns.size() == 0 ? '\n' : ',';
  }
  return text;
}
