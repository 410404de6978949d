// The record writers: the same rows through the CSV and the HDF5 writer read
// back as the very numbers and labels given (the CSV with the fewest digits
// that round-trip, labels quoted where CSV needs it; the HDF5 table chunked
// and compressed, with its attributes), across several chunks; a file that
// exists already, a missing folder and a disk that fills up are reported with
// the file's name.
#include "support/CsvRows.hh"
#include "support/Hdf5File.hh"
#include "support/ZqxraysRun.hh"
#include "zqxrays/app/output/CsvRecordWriter.hh"
#include "zqxrays/app/output/Hdf5RecordWriter.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Column order matters: Rows fills four values per row in this order, and the tests reach the
// label column as kColumns[2]. A label cell holds the index of its label, so 0 is "World" and 1 is
// the label whose comma and quotes force CSV quoting.
const std::vector<ZqRecordColumn> kColumns = {
    {"event", ZqRecordType::Integer, {}},
    {"energy_eV", ZqRecordType::Real, {}},
    {"volume", ZqRecordType::Label, {"World", "gas, \"xe\""}},
    {"time_ns", ZqRecordType::Real, {}}};

// Rows that need every digit: 2.5 chunks of event numbers beyond 32 bits,
// energies from 1e-300 to 1e300, both labels and negative times.
std::vector<double> Rows(std::size_t count) {
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i);
    // The exponent cycles from -300 to 300 every 601 rows, which stays clear of overflow and of
    // subnormal numbers. Row 7, for example, is 5000000007, pi * 1e-293, 0 ("World") and -1. The
    // factor pi fills the mantissa, so a writer that drops digits is caught.
    values.insert(values.end(), {x + 5e9, std::pow(10.0, std::fmod(x, 601.0) - 300.0) * M_PI,
                                 static_cast<double>(i % 3 == 0), -x / 7.0});
  }
  return values;
}

// GoogleTest builds a new fixture for each test, so file names such as t.csv can recur without
// clashing.
class RecordWriterTest : public ::testing::Test {
protected:
  fs::path Path(const std::string& name) const { return fRun.Dir() / name; }
  ZqxraysRun fRun;
};

TEST_F(RecordWriterTest, BothFormatsReadBackTheRowsGivenAcrossChunks) {
  // Two full chunks and a half one, so the table's last chunk is only partly filled.
  const std::size_t count = ZqHdf5RecordWriter::kChunkRows * 5 / 2;
  const std::vector<double> values = Rows(count);
  // One attribute for each kind of JSON value the test reads back: text, integer, real, boolean
  // and a nested object.
  const nlohmann::json attributes = {{"filetype", "test-records"},
                                     {"version", 3},
                                     {"scale", 0.25},
                                     {"flag", true},
                                     {"settings", {{"a", 1}}}};
  std::string error;
  auto hdf5 =
      ZqHdf5RecordWriter::Create(Path("t.h5").string(), "rows", kColumns, attributes, error);
  auto csv = ZqCsvRecordWriter::Create(Path("t.csv").string(), kColumns, error);
  ASSERT_TRUE(hdf5 && csv) << error;
  // In pieces of unequal size, as events come.
  for (std::size_t first = 0; first < count;) {
    // Starting from row 0 the pieces hold 1, 2, 4, 8 rows and so on until first passes 5000, then
    // vary with the remainder. They are never empty, so the loop ends, and the minimum cuts the
    // last piece at count.
    const std::size_t rows = std::min<std::size_t>(1 + first % 5000, count - first);
    const std::vector<double> piece(values.begin() + first * 4,
                                    values.begin() + (first + rows) * 4);
    hdf5->Append(piece);
    csv->Append(piece);
    first += rows;
  }
  EXPECT_EQ(hdf5->GetRows(), count);
  // Both writers are closed before either file is opened for reading, so the checks below see
  // finished files.
  ASSERT_TRUE(hdf5->Close(error)) << error;
  ASSERT_TRUE(csv->Close(error)) << error;

  const Hdf5File file(Path("t.h5"));
  ASSERT_EQ(file.Rows("rows"), count);
  EXPECT_EQ(file.FieldNames("rows"),
            (std::vector<std::string>{"event", "energy_eV", "volume", "time_ns"}));
  EXPECT_EQ(file.Labels("rows", "volume"), kColumns[2].labels);
  EXPECT_EQ(file.ChunkRows("rows"), ZqHdf5RecordWriter::kChunkRows);
  // The order counts: shuffle groups bytes of equal significance first, which gives deflate longer
  // runs to compress.
  EXPECT_EQ(file.Filters("rows"), (std::vector<int>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE}));
  EXPECT_EQ(file.Text("filetype"), "test-records");
  EXPECT_EQ(file.Integer("version"), 3);
  EXPECT_EQ(file.Real("scale"), 0.25);
  EXPECT_EQ(file.Integer("flag"), 1);
  // The nested object is stored as JSON text; comparing it parsed keeps the check independent of
  // spacing.
  EXPECT_EQ(nlohmann::json::parse(file.Text("settings")), attributes.at("settings"));

  const auto lines = ZqReadCsvRows(Path("t.csv"));
  ASSERT_EQ(lines.size(), count + 1);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"event", "energy_eV", "volume", "time_ns"}));
  for (std::size_t column = 0; column < 4; ++column) {
    SCOPED_TRACE(kColumns[column].name);
    // For the label column too this yields numbers, the label indices, so one comparison serves
    // all four columns.
    const std::vector<double> read = file.Numbers("rows", kColumns[column].name);
    ASSERT_EQ(read.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const double given = values[i * 4 + column];
      // Exact equality without a tolerance is intended, and ASSERT stops at the first bad row
      // instead of reporting thousands.
      ASSERT_EQ(read[i], given) << "row " << i;
      const std::string& text = lines[i + 1].at(column);
      if (kColumns[column].type == ZqRecordType::Label) {
        ASSERT_EQ(text, kColumns[column].labels.at(static_cast<std::size_t>(given))) << i;
      } else {
        ASSERT_EQ(std::stod(text), given) << "row " << i << ": " << text;
      }
    }
  }
  // The quoted label as CSV writes it.
  EXPECT_NE(ZqReadFile(Path("t.csv")).find(",\"gas, \"\"xe\"\"\","), std::string::npos);
}

TEST_F(RecordWriterTest, CallerFaultsAreRefused) {
  std::string error;
  auto csv = ZqCsvRecordWriter::Create(Path("t.csv").string(), kColumns, error);
  ASSERT_TRUE(csv) << error;
  // Faults of the caller throw, whereas Create reports trouble with the file system through an
  // empty result and the error text.
  EXPECT_THROW(csv->Append({1, 2, 0}), std::invalid_argument);      // not a whole row
  EXPECT_THROW(csv->Append({1, 2, 2, 0}), std::invalid_argument);   // no label 2
  EXPECT_THROW(csv->Append({1, 2, 0.5, 0}), std::invalid_argument); // no label 0.5
  EXPECT_THROW(csv->Append({1, 2, -1, 0}), std::invalid_argument);
  // A refused call must not count a row, not even in part.
  EXPECT_EQ(csv->GetRows(), 0u);
  std::vector<ZqRecordColumn> clash = kColumns;
  clash[3].name = "event";
  EXPECT_THROW(ZqCsvRecordWriter::Create(Path("c.csv").string(), clash, error),
               std::invalid_argument);
  std::vector<ZqRecordColumn> twice = kColumns;
  twice[2].labels = {"World", "World"};
  EXPECT_THROW(ZqHdf5RecordWriter::Create(Path("c.h5").string(), "t", twice, {}, error),
               std::invalid_argument);
  std::vector<ZqRecordColumn> noLabels = kColumns;
  noLabels[2].labels.clear();
  EXPECT_THROW(ZqHdf5RecordWriter::Create(Path("c.h5").string(), "t", noLabels, {}, error),
               std::invalid_argument);
}

TEST_F(RecordWriterTest, FailuresNameTheFileAndTheCause) {
  std::string error;
  fRun.Write("taken.h5", "mine\n");
  fRun.Write("taken.csv", "mine\n");
  EXPECT_FALSE(ZqHdf5RecordWriter::Create(Path("taken.h5").string(), "t", kColumns, {}, error));
  EXPECT_NE(error.find("taken.h5"), std::string::npos) << error;
  EXPECT_FALSE(ZqCsvRecordWriter::Create(Path("taken.csv").string(), kColumns, error));
  EXPECT_NE(error.find("taken.csv\": File exists"), std::string::npos) << error;
  // Create must refuse an existing file before truncating it, so the old content has to survive.
  EXPECT_EQ(ZqReadFile(Path("taken.h5")), "mine\n");
  EXPECT_EQ(ZqReadFile(Path("taken.csv")), "mine\n");
  EXPECT_FALSE(ZqCsvRecordWriter::Create(Path("no/t.csv").string(), kColumns, error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  // A disk that fills up a few kilobytes on, for both formats.
  auto hdf5 = ZqHdf5RecordWriter::Create(Path("full.h5").string(), "t", kColumns, {}, error);
  auto csv = ZqCsvRecordWriter::Create(Path("full.csv").string(), kColumns, error);
  ASSERT_TRUE(hdf5 && csv) << error;
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  // A write beyond the limit raises SIGXFSZ, which by default kills the process; ignored, it lets
  // the write fail with "File too large" instead.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // Only the soft limit is lowered, because an unprivileged process could not raise a lowered hard
  // limit again. Both files were created before this, so the failure falls in writing or closing,
  // not in Create.
  small.rlim_cur = 16 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::vector<double> values = Rows(3 * ZqHdf5RecordWriter::kChunkRows);
  hdf5->Append(values);
  csv->Append(values);
  std::string hdf5Error;
  std::string csvError;
  // The results are kept and checked only after the limit is restored: it holds for the whole
  // process, so a failure message going to a log file could hit it too.
  const bool hdf5Closed = hdf5->Close(hdf5Error);
  const bool csvClosed = csv->Close(csvError);
  // The limit goes back before the signal handler, since a write between the two in the other
  // order could still end the process.
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, handler);
  EXPECT_FALSE(hdf5Closed);
  EXPECT_NE(hdf5Error.find("cannot write \"" + Path("full.h5").string() + "\": File too large"),
            std::string::npos)
      << hdf5Error;
  EXPECT_FALSE(csvClosed);
  EXPECT_NE(csvError.find("full.csv\": File too large"), std::string::npos) << csvError;
}

} // namespace
