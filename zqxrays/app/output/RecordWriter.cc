/*
 * Checks the columns once at construction and the values at each Append, then passes the rows one
 * by one to the WriteRow of the derived class. A format's writer can thus rely on whole rows and
 * valid label indices.
 */
#include "zqxrays/app/output/RecordWriter.hh"

#include <cmath>
#include <set>
#include <stdexcept>

ZqRecordWriter::ZqRecordWriter(std::vector<ZqRecordColumn> columns) : fColumns(std::move(columns)) {
  if (fColumns.empty()) {
    throw std::invalid_argument("ZqRecordWriter: no columns");
  }
  std::set<std::string> names;
  for (const ZqRecordColumn& column : fColumns) {
    // insert() reports false in `second` for a name already in the set, which is how duplicates
    // are found.
    if (column.name.empty() || !names.insert(column.name).second) {
      throw std::invalid_argument("ZqRecordWriter: column names must be distinct and not empty");
    }
    const std::set<std::string> labels(column.labels.begin(), column.labels.end());
    const bool isLabel = column.type == ZqRecordType::Label;
    // The first test fails a label column without labels as well as another column with some; a
    // set smaller than the list means a repeated label.
    if (isLabel != !column.labels.empty() || labels.size() != column.labels.size() ||
        labels.count("") > 0) {
      throw std::invalid_argument("ZqRecordWriter: column " + column.name +
                                  ": labels must be distinct, not empty, and only for label "
                                  "columns, which have at least one");
    }
  }
}

void ZqRecordWriter::Append(const std::vector<double>& values) {
  const std::size_t width = fColumns.size();
  if (values.size() % width != 0) {
    throw std::invalid_argument("ZqRecordWriter::Append: " + std::to_string(values.size()) +
                                " values for rows of " + std::to_string(width));
  }
  for (std::size_t first = 0; first < values.size(); first += width) {
    for (std::size_t i = 0; i < width; ++i) {
      const double value = values[first + i];
      // Written as a negated range so that NaN, for which every comparison is false, is refused
      // too.
      if (fColumns[i].type == ZqRecordType::Label &&
          !(value >= 0.0 && value < static_cast<double>(fColumns[i].labels.size()) &&
            value == std::floor(value))) {
        throw std::invalid_argument("ZqRecordWriter::Append: no label " + std::to_string(value) +
                                    " in column " + fColumns[i].name);
      }
    }
    // Rows are checked and written in turn, so those before a faulty one are already written and
    // counted when Append throws.
    WriteRow(values.data() + first);
    ++fRows;
  }
}
