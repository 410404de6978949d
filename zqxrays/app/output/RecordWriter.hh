// Writes a table of records to a file as the run goes, row after row, so that
// memory does not grow with the number of rows: one class per format
// (ZqCsvRecordWriter, ZqHdf5RecordWriter). A failure (a full disk, say) is
// kept; the rows after it are dropped, and Close reports it.
#pragma once

#include "zqxrays/app/output/RecordColumn.hh"

#include <cstddef>
#include <string>
#include <vector>

class ZqRecordWriter {
public:
  virtual ~ZqRecordWriter() = default;
  ZqRecordWriter(const ZqRecordWriter&) = delete;
  ZqRecordWriter& operator=(const ZqRecordWriter&) = delete;

  const std::vector<ZqRecordColumn>& GetColumns() const { return fColumns; }
  // The rows appended so far.
  std::size_t GetRows() const { return fRows; }

  // Appends rows given one value per column each, in column order, row after
  // row. Integer columns take whole numbers, label columns the index of a
  // label. A count of values that is no whole number of rows, or a label
  // index out of range, is a fault of the caller (std::invalid_argument).
  void Append(const std::vector<double>& values);
  // Writes what is left and closes the file; false with the reason of the
  // first failure.
  virtual bool Close(std::string& error) = 0;

protected:
  // Checks the columns: distinct names that are not empty; a label column
  // has distinct labels, at least one, none empty.
  explicit ZqRecordWriter(std::vector<ZqRecordColumn> columns);

  // One row of GetColumns().size() checked values.
  virtual void WriteRow(const double* row) = 0;

private:
  std::vector<ZqRecordColumn> fColumns;
  std::size_t fRows = 0;
};
