// The photon records of `zqxrays run` against what the run's histograms hold:
// read back through the HDF5 library, through h5dump and from the CSV form,
// the records of every photon count the photons of each process, sum their
// energies and fill the energy and time histograms bin by bin exactly as the
// summary did; `sample` keeps exactly every k-th record and changes nothing
// else; memory does not grow with the number of photons; a disk that fills
// up while records are written is a failure (exit 1) that leaves the
// previous result, and so does a fatal report.
#include "support/CsvRows.hh"
#include "support/Hdf5File.hh"
#include "support/ZqxraysRun.hh"
#include "zqxrays/app/FatalReportHandler.hh"
#include "zqxrays/app/output/Histogram1D.hh"
#include "zqxrays/app/output/ResultFolder.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

extern char** environ;

namespace {

const std::vector<std::string> kColumns = {
    "event",          "process",        "parent_id",   "x_mm",        "y_mm",
    "z_mm",           "direction_x",    "direction_y", "direction_z", "polarization_x",
    "polarization_y", "polarization_z", "energy_eV",   "time_ns",     "volume"};

// A muon through two plastic scintillator layers: Cerenkov and scintillation
// photons in both.
json Config(const json& photons, int events = 6) {
  const char* plastic = "Plastic Scintillator (Vinyltoluene based)";
  return {{"materials",
           {{{"nist", plastic},
             {"properties",
              {{"RINDEX", {{"energies_eV", {2.0, 3.5}}, {"values", {1.58, 1.60}}}},
               {"FASTCOMPONENT", {{"energies_eV", {2.6, 3.0, 3.3}}, {"values", {0.2, 1.0, 0.1}}}}}},
             {"constants",
              {{"SCINTILLATIONYIELD", 100}, {"RESOLUTIONSCALE", 1.0}, {"FASTTIMECONSTANT", 2.1}}}},
            {{"nist", "Air, Dry (near sea level)"}}}},
          {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {200, 200, 200}}}},
          {"layers",
           {{{"name", "front"}, {"material", plastic}, {"thickness_mm", 4}},
            {{"name", "back"}, {"material", plastic}, {"thickness_mm", 6}}}},
          {"gun",
           {{"particle", "mu-"},
            {"kinetic_energy_MeV", 1000},
            {"position_mm", {0, 0, -50}},
            {"direction", {0, 0, 1}}}},
          {"processes",
           {{{"type", "Cerenkov"}, {"max_photons_per_step", 100}}, {{"type", "Scintillation"}}}},
          {"events", events},
          {"seed", 5},
          {"output", {{"photons", photons}}}};
}

// The records as columns of numbers and label columns as names.
struct Records {
  std::map<std::string, std::vector<double>> numbers;
  std::map<std::string, std::vector<std::string>> labels;
  std::size_t Size() const { return numbers.at("event").size(); }
};

Records FromHdf5(const fs::path& path) {
  const Hdf5File file(path);
  Records records;
  EXPECT_EQ(file.FieldNames("photons"), kColumns);
  for (const std::string& column : kColumns) {
    records.numbers[column] = file.Numbers("photons", column);
  }
  for (const char* column : {"process", "volume"}) {
    const std::vector<std::string> names = file.Labels("photons", column);
    for (const double index : records.numbers[column]) {
      records.labels[column].push_back(names.at(static_cast<std::size_t>(index)));
    }
  }
  return records;
}

Records FromCsv(const fs::path& path) {
  const auto rows = ZqReadCsvRows(path);
  EXPECT_EQ(rows.at(0), kColumns);
  Records records;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
      if (kColumns[c] == "process" || kColumns[c] == "volume") {
        records.labels[kColumns[c]].push_back(rows[i].at(c));
      } else {
        records.numbers[kColumns[c]].push_back(std::stod(rows[i].at(c)));
      }
    }
  }
  return records;
}

// The counts of a histogram CSV, in order.
std::vector<long long> HistogramCounts(const fs::path& path) {
  const auto rows = ZqReadCsvRows(path);
  std::vector<long long> counts;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    counts.push_back(std::stoll(rows[i].at(2)));
  }
  return counts;
}

// A histogram over the axis that summary.json states (unit suffix `unit`).
ZqHistogram1D AxisOf(const json& histogram, const std::string& unit) {
  return ZqHistogram1D({histogram.at("bins").get<int>(), histogram.at("min" + unit).get<double>(),
                        histogram.at("max" + unit).get<double>(), histogram.at("log").get<bool>()});
}

// Every process of a summary against the records: photon count, energy sum,
// and the energy and time histograms bin by bin with their flows.
void ExpectRecordsMatchSummary(const Records& records, const fs::path& folder) {
  const json summary = json::parse(ZqReadFile(folder / "summary.json"));
  ASSERT_EQ(summary.at("processes").size(), 2u);
  std::size_t total = 0;
  for (const json& process : summary.at("processes")) {
    const std::string name = process.at("name");
    SCOPED_TRACE(name);
    ZqHistogram1D energy = AxisOf(process.at("energy_histogram"), "_eV");
    ZqHistogram1D time = AxisOf(process.at("time_histogram"), "_ns");
    long long count = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < records.Size(); ++i) {
      if (records.labels.at("process")[i] == name) {
        ++count;
        sum += records.numbers.at("energy_eV")[i];
        energy.Fill(records.numbers.at("energy_eV")[i]);
        time.Fill(records.numbers.at("time_ns")[i]);
      }
    }
    EXPECT_GT(count, 100);
    EXPECT_EQ(count, process.at("photons_total").get<long long>());
    // The summary sums the energies exactly (as integers of 2^-40 eV), the
    // records here in doubles.
    EXPECT_NEAR(sum, process.at("energy_sum_eV").get<double>(), 1e-12 * sum);
    const std::pair<ZqHistogram1D*, const char*> histograms[] = {{&energy, "energy"},
                                                                 {&time, "time"}};
    for (const auto& [histogram, kind] : histograms) {
      const json& stated = process.at(std::string(kind) + "_histogram");
      std::vector<long long> counts;
      for (int bin = 0; bin < histogram->GetAxis().bins; ++bin) {
        counts.push_back(histogram->GetCount(bin));
      }
      EXPECT_EQ(counts, HistogramCounts(folder / stated.at("file").get<std::string>())) << kind;
      EXPECT_EQ(histogram->GetUnderflow(), stated.at("underflow").get<long long>()) << kind;
      EXPECT_EQ(histogram->GetOverflow(), stated.at("overflow").get<long long>()) << kind;
    }
    total += static_cast<std::size_t>(count);
  }
  EXPECT_EQ(total, records.Size());
  EXPECT_EQ(summary.at("photon_records").at("records"), records.Size());
}

class PhotonRecordsTest : public ::testing::Test {
protected:
  // Runs a configuration into the folder `output`; the exit status.
  int RunConfig(const json& config, const std::string& output, const std::string& prefix = "") {
    fRun.Write(output + ".json", config.dump());
    return fRun.Run("run " + output + ".json --output " + output, prefix);
  }
  fs::path Out(const std::string& output) const { return fRun.Dir() / output; }

  ZqxraysRun fRun;
};

TEST_F(PhotonRecordsTest, HdfAndCsvRecordsEqualEachOtherAndTheHistograms) {
  ASSERT_EQ(RunConfig(Config({{"format", "hdf5"}}), "hdf5"), 0) << fRun.Stderr();
  ASSERT_EQ(RunConfig(Config({{"format", "csv"}}), "csv"), 0) << fRun.Stderr();
  const Records hdf5 = FromHdf5(Out("hdf5") / "photons.h5");
  const Records csv = FromCsv(Out("csv") / "photons.csv");
  ExpectRecordsMatchSummary(hdf5, Out("hdf5"));
  std::map<std::string, std::vector<double>> numbers = hdf5.numbers;
  numbers.erase("process"); // as labels below
  numbers.erase("volume");
  EXPECT_TRUE(numbers == csv.numbers);
  EXPECT_EQ(hdf5.labels, csv.labels);
  // Both volumes, in event order, every parent the primary muon or a delta.
  EXPECT_EQ(std::set<std::string>(hdf5.labels.at("volume").begin(), hdf5.labels.at("volume").end()),
            (std::set<std::string>{"front", "back"}));
  EXPECT_TRUE(std::is_sorted(hdf5.numbers.at("event").begin(), hdf5.numbers.at("event").end()));
  EXPECT_EQ(hdf5.numbers.at("event").back(), 5);
  const json summary = json::parse(ZqReadFile(Out("hdf5") / "summary.json"));
  EXPECT_EQ(summary.at("photon_records"), (json{{"file", "photons.h5"},
                                                {"format", "hdf5"},
                                                {"sample", 1},
                                                {"photons", hdf5.Size()},
                                                {"records", hdf5.Size()}}));
  EXPECT_EQ(summary.at("processes"),
            json::parse(ZqReadFile(Out("csv") / "summary.json")).at("processes"));
}

TEST_F(PhotonRecordsTest, SampleKeepsEveryKthRecordAndChangesNothingElse) {
  constexpr std::size_t kSample = 7;
  ASSERT_EQ(RunConfig(Config({{"format", "hdf5"}}), "all"), 0) << fRun.Stderr();
  ASSERT_EQ(RunConfig(Config({{"format", "hdf5"}, {"sample", kSample}}), "some"), 0)
      << fRun.Stderr();
  const Records all = FromHdf5(Out("all") / "photons.h5");
  const Records some = FromHdf5(Out("some") / "photons.h5");
  ASSERT_EQ(some.Size(), (all.Size() + kSample - 1) / kSample);
  for (const std::string& column : kColumns) {
    for (std::size_t i = 0; i < some.Size(); ++i) {
      ASSERT_EQ(some.numbers.at(column)[i], all.numbers.at(column)[i * kSample]) << column << i;
    }
  }
  EXPECT_EQ(Hdf5File(Out("some") / "photons.h5").Integer("sample"), 7);
  const json allSummary = json::parse(ZqReadFile(Out("all") / "summary.json"));
  const json someSummary = json::parse(ZqReadFile(Out("some") / "summary.json"));
  EXPECT_EQ(someSummary.at("photon_records").at("photons"), all.Size());
  EXPECT_EQ(someSummary.at("photon_records").at("records"), some.Size());
  // The histograms hold every photon whatever the sample.
  for (const auto& process : allSummary.at("processes")) {
    for (const char* histogram : {"energy_histogram", "angle_histogram", "time_histogram"}) {
      const std::string file = process.at(histogram).at("file");
      EXPECT_EQ(ZqReadFile(Out("all") / file), ZqReadFile(Out("some") / file)) << file;
    }
  }
  EXPECT_EQ(someSummary.at("processes"), allSummary.at("processes"));
}

// h5dump, a reader of its own, prints every field of a record on a line of
// its own, the labels by name.
TEST_F(PhotonRecordsTest, H5dumpReadsTheCountsAndEnergiesTheSummaryHolds) {
  ASSERT_EQ(RunConfig(Config({{"format", "hdf5"}}), "out"), 0) << fRun.Stderr();
  ASSERT_EQ(std::system(("cd " + ZqShellQuote(fRun.Dir()) +
                         " && h5dump -d /photons -w 0 -y -m %.17g out/photons.h5 >dump.txt")
                            .c_str()),
            0)
      << "h5dump (Debian hdf5-tools, installed by scripts/setup.sh) must run";
  std::istringstream dump(ZqReadFile(fRun.Dir() / "dump.txt"));
  std::string line;
  bool inData = false;
  bool inRecord = false;
  std::vector<std::string> fields;
  std::map<std::string, std::pair<long long, double>> perProcess; // count, energy sum
  while (std::getline(dump, line)) {
    const std::size_t start = line.find_first_not_of(' ');
    const std::string text = start == std::string::npos ? "" : line.substr(start);
    if (!inData) {
      inData = text == "DATA {";
    } else if (!inRecord) {
      inRecord = text == "{";
      fields.clear();
    } else if (text == "}" || text == "},") {
      inRecord = false;
      ASSERT_EQ(fields.size(), kColumns.size());
      auto& [count, sum] = perProcess[fields[1]];
      ++count;
      sum += std::stod(fields[12]);
    } else {
      fields.push_back(text.back() == ',' ? text.substr(0, text.size() - 1) : text);
    }
  }
  const json summary = json::parse(ZqReadFile(Out("out") / "summary.json"));
  ASSERT_EQ(perProcess.size(), 2u);
  for (const json& process : summary.at("processes")) {
    const auto& [count, sum] = perProcess[process.at("name").get<std::string>()];
    EXPECT_EQ(count, process.at("photons_total").get<long long>());
    // The summary sums the energies exactly (as integers of 2^-40 eV), the
    // records here in doubles.
    EXPECT_NEAR(sum, process.at("energy_sum_eV").get<double>(), 1e-12 * sum);
  }
}

// Peak resident memory of one run of the program, in kB.
long PeakMemoryKb(const fs::path& dir, const std::string& config, const std::string& output) {
  const std::string binary = ZQXRAYS_BINARY;
  const std::string configPath = (dir / config).string();
  const std::string outputPath = (dir / output).string();
  std::vector<char*> argv = {const_cast<char*>(binary.c_str()),
                             const_cast<char*>("run"),
                             const_cast<char*>(configPath.c_str()),
                             const_cast<char*>("--output"),
                             const_cast<char*>(outputPath.c_str()),
                             const_cast<char*>("--no-table-cache"),
                             const_cast<char*>("--threads"),
                             const_cast<char*>("1"),
                             nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// 1 event against 300 (about 1.6e5 photons, 19 MB of records as doubles), on
// one thread (each thread holds the records of one event at most): the
// records go to the file chunk by chunk, so the peak memory stays. (Not
// under the sanitizers, whose shadow memory and quarantine of freed blocks
// grow with any run.)
TEST_F(PhotonRecordsTest, MemoryDoesNotGrowWithThePhotons) {
#ifdef ZQ_SANITIZE
  GTEST_SKIP() << "peak memory means nothing under the sanitizers";
#endif
  for (const char* format : {"hdf5", "csv"}) {
    SCOPED_TRACE(format);
    fRun.Write("small.json", Config({{"format", format}}, 1).dump());
    fRun.Write("large.json", Config({{"format", format}}, 300).dump());
    const long small = PeakMemoryKb(fRun.Dir(), "small.json", "small");
    const long large = PeakMemoryKb(fRun.Dir(), "large.json", "large");
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    const json summary = json::parse(ZqReadFile(Out("large") / "summary.json"));
    EXPECT_GT(summary.at("photon_records").at("records").get<long long>(), 100000);
    EXPECT_LT(large - small, 6 * 1024) << small << " kB for 1 event, " << large << " for 300";
  }
}

TEST_F(PhotonRecordsTest, ADiskFillingUpWhileRecordingExitsWithOneAndKeepsThePreviousResult) {
  for (const char* format : {"hdf5", "csv"}) {
    SCOPED_TRACE(format);
    const json config = Config({{"format", format}});
    ASSERT_EQ(RunConfig(config, "out"), 0) << fRun.Stderr();
    const auto before = ZqFolderContent(fRun.Dir());
    const auto previous = ZqFolderContent(Out("out"));
    // 32 kB per file: the histograms fit, the records do not.
    EXPECT_EQ(RunConfig(config, "out", "trap '' XFSZ; ulimit -f 64;"), 1);
    EXPECT_NE(fRun.Stderr().find("photons." + std::string(format[0] == 'h' ? "h5" : "csv") +
                                 "\": File too large"),
              std::string::npos)
        << fRun.Stderr();
    EXPECT_EQ(ZqFolderContent(Out("out")), previous);
    EXPECT_EQ(ZqFolderContent(fRun.Dir()), before) << "a temporary folder is left";
  }
}

// A fatal report ends the program at once (status 3) without unwinding: the
// records begun in the temporary folder go with it, as the program does it.
TEST_F(PhotonRecordsTest, AFatalReportDuringTheRunLeavesNoPartialRecords) {
  ZqResultFolder output((fRun.Dir() / "out").string());
  std::string why;
  ASSERT_TRUE(output.Open(why)) << why;
  const fs::path temporary = output.GetTemporary();
  std::ofstream(temporary / "photons.h5") << "begun";
  EXPECT_EXIT(
      {
        ZqFatalReportHandler handler;
        handler.SetCleanup([&output] { output.Discard(); });
        ZqException("test", "fatal01", FatalException, "a fatal report");
      },
      ::testing::ExitedWithCode(ZqFatalReportHandler::kExitStatus), "a fatal report");
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_FALSE(fs::exists(fRun.Dir() / "out"));
}

TEST_F(PhotonRecordsTest, BadOutputSettingsNameTheFieldAndWriteNothing) {
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"format", "root"}}, "output.photons.format: unknown format; allowed: hdf5, csv"},
      {{{"sample", 0}}, "output.photons.sample: must be an integer from 1 to 2147483647"},
      {{{"sample", 2.5}}, "output.photons.sample: must be an integer"},
      {{{"every", 2}}, "output.photons.every: unknown key; allowed: format, sample"},
      {json::array(), "output.photons: must be an object"}};
  for (const auto& [photons, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(RunConfig(Config(photons), "out"), 2);
    EXPECT_NE(fRun.Stderr().find(message), std::string::npos) << fRun.Stderr();
    EXPECT_FALSE(fs::exists(Out("out")));
  }
  json config = Config({});
  config["output"] = {{"gensteps", true}};
  EXPECT_EQ(RunConfig(config, "out"), 2);
  EXPECT_NE(fRun.Stderr().find("output.gensteps: unknown key; allowed: photons"), std::string::npos)
      << fRun.Stderr();
}

} // namespace
