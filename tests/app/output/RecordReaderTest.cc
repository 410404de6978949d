// Records read back from their files are the rows they were written from, to
// the last bit, whatever the labels hold (commas, quotes, line breaks) and
// across HDF5 chunks; a file of other columns or labels is refused.
#include "zqxrays/app/output/RecordReader.hh"
#include "zqxrays/app/output/CsvRecordWriter.hh"
#include "zqxrays/app/output/Hdf5RecordWriter.hh"

#include "support/ScratchDirectory.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both the writers and the reader take their layout from here, and its order is the order of the
// three values in each row of Rows(). The labels are a parameter so that a test can read with
// another list than the one written.
std::vector<ZqRecordColumn> Columns(std::vector<std::string> labels) {
  return {{"event", ZqRecordType::Integer, {}},
          {"process", ZqRecordType::Label, std::move(labels)},
          {"energy_eV", ZqRecordType::Real, {}}};
}

const std::vector<std::string> kLabels = {"plain", "a,b", "say \"hi\"", "two\nlines"};

// More rows than an HDF5 chunk, with values whose short prints are not exact.
std::vector<double> Rows() {
  std::vector<double> rows;
  for (int i = 0; i < 9000; ++i) {
    // Rows lie end to end, three values each, and the label is an index that must stay below the
    // four entries of kLabels. For i = 9 the row is event 1, label 1 ("a,b") and the next double
    // above 0.9.
    rows.insert(rows.end(), {static_cast<double>(i / 7), static_cast<double>(i % 4),
                             std::nextafter(0.1 * i, 1e9)});
  }
  return rows;
}

bool Write(bool hdf5, const std::vector<double>& rows) {
  std::string error;
  std::unique_ptr<ZqRecordWriter> writer;
  if (hdf5) {
    writer = ZqHdf5RecordWriter::Create("r.h5", "photons", Columns(kLabels), {}, error);
  } else {
    writer = ZqCsvRecordWriter::Create("r.csv", Columns(kLabels), error);
  }
  if (!writer) {
    return false;
  }
  // Nothing is checked here, so a failure to write can show only in the result of Close.
  writer->Append(rows);
  return writer->Close(error);
}

bool Read(bool hdf5, const std::vector<ZqRecordColumn>& columns, std::vector<double>& rows,
          std::string& error) {
  const auto sink = [&rows](const std::vector<double>& block) {
    // A block holds at most the 1000 rows asked for, so the 9000 rows need at least nine calls,
    // and their order is kept by appending.
    EXPECT_LE(block.size(), 1000u * 3);
    rows.insert(rows.end(), block.begin(), block.end());
  };
  return hdf5 ? ZqRecordReader::ReadHdf5("r.h5", "photons", columns, 1000, sink, error)
              : ZqRecordReader::ReadCsv("r.csv", columns, 1000, sink, error);
}

TEST(RecordReaderTest, RowsReadBackAsWritten) {
  const ScratchDirectory scratch("record-reader");
  const std::vector<double> rows = Rows();
  for (const bool hdf5 : {false, true}) {
    ASSERT_TRUE(Write(hdf5, rows));
    std::vector<double> read;
    std::string error;
    ASSERT_TRUE(Read(hdf5, Columns(kLabels), read, error)) << error;
    // Doubles are compared without tolerance: a change in the last bit of one energy fails.
    EXPECT_EQ(read, rows) << (hdf5 ? "HDF5" : "CSV");
  }
}

TEST(RecordReaderTest, FilesOfOtherColumnsOrLabelsAreRefused) {
  const ScratchDirectory scratch("record-reader-refusals");
  const std::vector<double> rows = Rows();
  std::vector<ZqRecordColumn> renamed = Columns(kLabels);
  renamed[2].name = "energy_keV";
  // The rows written also use label indexes 2 and 3, which this list lacks.
  std::vector<ZqRecordColumn> fewerLabels = Columns({"plain", "a,b"});
  for (const bool hdf5 : {false, true}) {
    ASSERT_TRUE(Write(hdf5, rows));
    for (const auto& columns : {renamed, fewerLabels}) {
      std::vector<double> read;
      // Fresh for each case, so a message left by an earlier refusal cannot satisfy the check
      // below.
      std::string error;
      EXPECT_FALSE(Read(hdf5, columns, read, error)) << (hdf5 ? "HDF5" : "CSV");
      EXPECT_FALSE(error.empty());
    }
  }
}

} // namespace
