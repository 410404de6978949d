// Reads back the table of records that a ZqCsvRecordWriter or a
// ZqHdf5RecordWriter wrote, as the rows it was given (one value per column,
// integers as whole numbers, labels as the index of their name), block after
// block so that memory does not grow with the file: what a merge of result
// folders needs to write their records once more, in event order.
#pragma once

#include "zqxrays/app/output/RecordColumn.hh"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ZqRecordReader {
public:
  // Receives whole rows, row after row, at most the block size at a time.
  using Sink = std::function<void(const std::vector<double>& rows)>;

  // The rows of a CSV file of these columns (its header their names). False
  // with the reason (the line and what is wrong with it).
  static bool ReadCsv(const std::string& path, const std::vector<ZqRecordColumn>& columns,
                      std::size_t blockRows, const Sink& sink, std::string& error);
  // The rows of a table of an HDF5 file of these columns (its fields their
  // names, types and labels). False with the reason.
  static bool ReadHdf5(const std::string& path, const std::string& dataset,
                       const std::vector<ZqRecordColumn>& columns, std::size_t blockRows,
                       const Sink& sink, std::string& error);
};
