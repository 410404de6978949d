// Records as a CSV file: a header line of the column names, then one line per
// row. Reals are written with the fewest digits that read back as the same
// double, integers in full, labels as their text (quoted when they hold a
// comma, a quote or a line break, a quote doubled). Lines end in "\n". No
// comment lines: every CSV reader takes the file as it is.
#pragma once

#include "zqxrays/app/output/RecordWriter.hh"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ZqCsvRecordWriter : public ZqRecordWriter {
public:
  // A new file at `path` (which must not exist) with its header line; null
  // with the reason.
  static std::unique_ptr<ZqCsvRecordWriter>
  Create(const std::string& path, std::vector<ZqRecordColumn> columns, std::string& error);
  ~ZqCsvRecordWriter() override;

  bool Close(std::string& error) override;

private:
  ZqCsvRecordWriter(std::vector<ZqRecordColumn> columns, std::string path, std::FILE* file);
  void WriteRow(const double* row) override;
  void Put(const std::string& text);
  void Fail();

  std::string fPath;
  std::FILE* fFile;
  std::vector<std::vector<std::string>> fLabelTexts; // per column, escaped
  std::string fLine;
  std::string fError; // the first failure
};
