// A run split every way the program splits one gives the result folder of the
// run in one go, byte for byte: on one thread or three, as two MPI processes,
// and as three jobs of consecutive event ranges merged by `zqxrays merge`,
// for every shipped example. `zqxrays merge` refuses folders that are no
// consecutive parts of one run, naming the cause and writing nothing.
#include "support/ZqxraysRun.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::vector<std::string> ShippedExamples() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ZQ_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".json") {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Zqxrays() {
  return ZqShellQuote(ZQXRAYS_BINARY);
}

// mpirun for two processes of three threads' worth of cores each, wherever
// this runs (few cores, as root), or "" without MPI.
std::string MpiRunTwo() {
#ifdef ZQ_MPIEXEC
  std::string command = ZqShellQuote(ZQ_MPIEXEC) + " -n 2 --oversubscribe --bind-to none";
  if (geteuid() == 0) {
    command += " --allow-run-as-root";
  }
#ifdef ZQ_SANITIZE
  // MPI's own start-up allocations are not ours to find leaks in.
  command = "ASAN_OPTIONS=detect_leaks=0 " + command;
#endif
  return command;
#else
  return "";
#endif
}

class ZqxraysScaleTest : public ::testing::Test {
protected:
  // Runs the commands at once, as the jobs of a batch system would, each in
  // the scratch folder with its standard error kept: their exit statuses. The
  // program's default table cache is the scratch folder's, which they share.
  std::vector<int> RunAtOnce(const std::vector<std::string>& commands) {
    const fs::path& dir = fRun.Dir();
    std::string script = "cd " + ZqShellQuote(dir) +
                         " || exit; export XDG_CACHE_HOME=" + ZqShellQuote(dir / "cache") + ";";
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string n = std::to_string(i);
      script += " { " + commands[i] + " >/dev/null 2>stderr" + n + ".txt; echo $? >status" + n +
                ".txt; } &";
    }
    script += " wait";
    std::system(("sh -c " + ZqShellQuote(script)).c_str());
    std::vector<int> statuses;
    fStderr.clear();
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const std::string n = std::to_string(i);
      const std::string status = ZqReadFile(dir / ("status" + n + ".txt"));
      statuses.push_back(status.empty() ? -1 : std::stoi(status));
      fStderr += ZqReadFile(dir / ("stderr" + n + ".txt"));
      fs::remove(dir / ("status" + n + ".txt"));
      fs::remove(dir / ("stderr" + n + ".txt"));
    }
    return statuses;
  }

  // Runs "zqxrays merge <arguments>".
  int Merge(const std::string& arguments) {
    const int status = fRun.Run("merge " + arguments);
    fStderr = fRun.Stderr();
    return status;
  }

  // A result folder's files, but run.json, which records times, threads and
  // processes, and log.txt, the library's messages (which depend on whether
  // the tables were built or read back).
  std::map<std::string, std::string> Files(const std::string& folder) const {
    std::map<std::string, std::string> files;
    for (const auto& [name, content] : ZqFolderContent(fRun.Dir() / folder)) {
      if (name != "run.json" && name != "log.txt") {
        files[name] = content;
      }
    }
    return files;
  }
  bool Exists(const std::string& name) const { return fs::exists(fRun.Dir() / name); }

  ZqxraysRun fRun;
  std::string fStderr;
};

class ZqxraysExampleSplitTest : public ZqxraysScaleTest,
                                public ::testing::WithParamInterface<std::string> {};

TEST_P(ZqxraysExampleSplitTest, EverySplitGivesTheFolderOfOneRun) {
  const std::string run = Zqxrays() + " run " +
                          ZqShellQuote(fs::path(ZQ_EXAMPLES_DIR) / (GetParam() + ".json")) +
                          " --seed 11 ";
  // The run in one go builds the tables, which the others read back.
  ASSERT_EQ(RunAtOnce({run + "--events 5 --threads 1 --output one"}), std::vector<int>{0})
      << fStderr;
  std::vector<std::string> commands = {
      run + "--events 5 --threads 3 --output threads",
      run + "--first-event 0 --events 2 --threads 1 --output part0",
      run + "--first-event 2 --events 2 --threads 2 --output part1",
      run + "--first-event 4 --events 1 --threads 1 --output part2"};
  const std::string mpirun = MpiRunTwo();
  if (!mpirun.empty()) {
    commands.push_back(mpirun + " " + run + "--events 5 --threads 2 --output mpi");
  }
  for (const int status : RunAtOnce(commands)) {
    ASSERT_EQ(status, 0) << fStderr;
  }
  // The parts in any order.
  ASSERT_EQ(Merge("merged part2 part0 part1"), 0) << fStderr;

  const auto one = Files("one");
  ASSERT_TRUE(one.count("summary.json") && one.count("merge.json"));
  EXPECT_EQ(json::parse(one.at("summary.json")).at("events"), 5);
  EXPECT_EQ(Files("threads"), one) << "--threads 3";
  EXPECT_EQ(Files("merged"), one) << "three jobs merged";
  if (mpirun.empty()) {
    GTEST_SKIP() << "zqxrays is built without MPI: mpirun -n 2 not tried";
  }
  EXPECT_EQ(Files("mpi"), one) << "mpirun -n 2";
}

INSTANTIATE_TEST_SUITE_P(ShippedExamples, ZqxraysExampleSplitTest,
                         ::testing::ValuesIn(ShippedExamples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The photon records and the hits of a split run are those of the run in one
// go, byte for byte, in both formats: written in event order by the threads,
// sent to rank 0 by the other MPI process and joined by the merge; the
// counter's 100 events make some 11 000 photon records, more than one HDF5
// chunk of 8192, and a few thousand hits.
class ZqxraysSplitRecordsTest : public ZqxraysScaleTest,
                                public ::testing::WithParamInterface<std::string> {};

TEST_P(ZqxraysSplitRecordsTest, SplitRunsWriteTheRecordsOfOneRun) {
  json config = json::parse(ZqReadFile(fs::path(ZQ_EXAMPLES_DIR) / "cerenkov-counter.json"));
  config["output"] = {{"photons", {{"format", GetParam()}}}, {"hits", {{"format", GetParam()}}}};
  fRun.Write("config.json", config.dump());
  const std::string run = Zqxrays() + " run config.json --seed 5 ";
  std::vector<std::string> commands = {run + "--events 100 --threads 1 --output one",
                                       run + "--events 100 --threads 3 --output threads",
                                       run + "--first-event 0 --events 40 --output part0",
                                       run + "--first-event 40 --events 30 --output part1",
                                       run + "--first-event 70 --events 30 --output part2"};
  const std::string mpirun = MpiRunTwo();
  if (!mpirun.empty()) {
    commands.push_back(mpirun + " " + run + "--events 100 --threads 2 --output mpi");
  }
  for (const int status : RunAtOnce(commands)) {
    ASSERT_EQ(status, 0) << fStderr;
  }
  ASSERT_EQ(Merge("merged part1 part2 part0"), 0) << fStderr;
  const auto one = Files("one");
  const json records = json::parse(one.at("summary.json")).at("photon_records");
  EXPECT_GT(records.at("records").get<int>(), 8192);
  const json hits = json::parse(one.at("summary.json")).at("hit_records");
  EXPECT_GT(hits.at("records").get<int>(), 1000);
  EXPECT_EQ(hits.at("records"),
            json::parse(one.at("summary.json")).at("optical_transport").at("detected"));
  EXPECT_EQ(Files("threads"), one) << "--threads 3";
  EXPECT_EQ(Files("merged"), one) << "three jobs merged";
  if (!mpirun.empty()) {
    EXPECT_EQ(Files("mpi"), one) << "mpirun -n 2";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ZqxraysSplitRecordsTest, ::testing::Values("csv", "hdf5"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// The optical photons' records of a split run are those of the run in one
// go, byte for byte: generation records or photon counts, alone or beside the
// photon records (two tables of one part, both sent to rank 0 and merged).
// An electron crosses the foam radiator (X-ray photons, tracks) and then the
// scintillator, where Cerenkov light and the fast component make two records
// an event, so 4500 events make more than one HDF5 chunk of 8192.
json RadiatorAndScintillator() {
  json config = json::parse(ZqReadFile(fs::path(ZQ_EXAMPLES_DIR) / "scintillator-muon.json"));
  const json foam = json::parse(ZqReadFile(fs::path(ZQ_EXAMPLES_DIR) / "xtr-foam.json"));
  config["materials"].push_back(foam.at("materials").at(0));
  config["world"] = foam.at("world");
  config["layers"].insert(config["layers"].begin(), foam.at("layers").at(0));
  config["gun"] = foam.at("gun");
  config["gun"]["kinetic_energy_MeV"] = 900;
  config["processes"].push_back({{"type", "Cerenkov"}});
  config["processes"].push_back(foam.at("processes").at(0));
  return config;
}

struct OpticalSplit {
  const char* name;
  json opticalPhotons;
  json output;
};

void PrintTo(const OpticalSplit& split, std::ostream* out) {
  *out << split.name;
}

class ZqxraysSplitOpticalRecordsTest : public ZqxraysScaleTest,
                                       public ::testing::WithParamInterface<OpticalSplit> {};

TEST_P(ZqxraysSplitOpticalRecordsTest, SplitRunsWriteTheOpticalRecordsOfOneRun) {
  json config = RadiatorAndScintillator();
  config["optical_photons"] = GetParam().opticalPhotons;
  config["output"] = GetParam().output;
  fRun.Write("config.json", config.dump());
  const std::string run = Zqxrays() + " run config.json --seed 9 ";
  // The run in one go builds the XTR tables, which the others read back.
  ASSERT_EQ(RunAtOnce({run + "--events 4500 --threads 1 --output one"}), std::vector<int>{0})
      << fStderr;
  std::vector<std::string> commands = {run + "--events 4500 --threads 3 --output threads",
                                       run + "--first-event 0 --events 2000 --output part0",
                                       run + "--first-event 2000 --events 1001 --output part1",
                                       run + "--first-event 3001 --events 1499 --output part2"};
  const std::string mpirun = MpiRunTwo();
  if (!mpirun.empty()) {
    commands.push_back(mpirun + " " + run + "--events 4500 --threads 2 --output mpi");
  }
  for (const int status : RunAtOnce(commands)) {
    ASSERT_EQ(status, 0) << fStderr;
  }
  ASSERT_EQ(Merge("merged part2 part0 part1"), 0) << fStderr;
  const auto one = Files("one");
  const json summary = json::parse(one.at("summary.json"));
  const json& records = summary.at("optical_records");
  ASSERT_TRUE(one.count(records.at("file").get<std::string>())) << records;
  EXPECT_GT(records.at("records").get<int>(), 8192);
  if (summary.contains("photon_records")) {
    EXPECT_GT(summary.at("photon_records").at("records").get<int>(), 0);
  }
  EXPECT_EQ(Files("threads"), one) << "--threads 3";
  EXPECT_EQ(Files("merged"), one) << "three jobs merged";
  if (!mpirun.empty()) {
    EXPECT_EQ(Files("mpi"), one) << "mpirun -n 2";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ZqxraysSplitOpticalRecordsTest,
    ::testing::Values(
        OpticalSplit{"gensteps_hdf5", {{"mode", "gensteps"}, {"format", "hdf5"}}, json::object()},
        OpticalSplit{"step_counts_csv",
                     {{"mode", "counts"}, {"format", "csv"}, {"counts_per", "step"}},
                     json::object()},
        OpticalSplit{"event_counts_with_photon_records",
                     {{"mode", "counts"}, {"format", "hdf5"}},
                     {{"photons", {{"format", "hdf5"}}}}}),
    [](const ::testing::TestParamInfo<OpticalSplit>& info) { return info.param.name; });

// Every k-th photon of the whole run cannot be told in a part of it.
TEST_F(ZqxraysScaleTest, SplitRunsRefusePhotonSampling) {
  json config = json::parse(ZqReadFile(fs::path(ZQ_EXAMPLES_DIR) / "cerenkov-counter.json"));
  config["output"] = {{"photons", {{"format", "csv"}, {"sample", 2}}}};
  fRun.Write("config.json", config.dump());
  std::vector<std::string> commands = {Zqxrays() +
                                       " run config.json --first-event 3 --events 2 --output a"};
  const std::string mpirun = MpiRunTwo();
  if (!mpirun.empty()) {
    commands.push_back(mpirun + " " + Zqxrays() + " run config.json --events 2 --output b");
  }
  for (const int status : RunAtOnce(commands)) {
    EXPECT_EQ(status, 2) << fStderr;
  }
  EXPECT_NE(fStderr.find("output.photons.sample 2"), std::string::npos) << fStderr;
  EXPECT_FALSE(Exists("a") || Exists("b"));
}

// Parts of a quick run (a few hundred Cerenkov photons an event): events
// [first, first + count) with a seed, of the Cerenkov or the scintillator
// example.
struct Part {
  const char* example;
  int first;
  int count;
  int seed;
};

struct Refusal {
  const char* what;
  std::vector<Part> parts;
  const char* cause; // a part of the message
};

TEST_F(ZqxraysScaleTest, MergeRefusesFoldersOfNoOneRunNamingTheCause) {
  const std::vector<Refusal> cases = {
      {"missing events",
       {{"cerenkov-water", 0, 2, 1}, {"cerenkov-water", 3, 2, 1}},
       "events 2 to 2 are missing between"},
      {"overlapping ranges",
       {{"cerenkov-water", 0, 2, 1}, {"cerenkov-water", 1, 2, 1}},
       "(events 0 to 1) and"},
      {"another seed",
       {{"cerenkov-water", 0, 2, 1}, {"cerenkov-water", 2, 2, 2}},
       "different seeds (1 and 2)"},
      {"another configuration",
       {{"cerenkov-water", 0, 2, 1}, {"scintillator-muon", 2, 2, 1}},
       "different configurations"},
  };
  for (const Refusal& refusal : cases) {
    std::vector<std::string> commands;
    std::string folders;
    for (std::size_t i = 0; i < refusal.parts.size(); ++i) {
      const Part& part = refusal.parts[i];
      const std::string folder = "part" + std::to_string(i);
      commands.push_back(
          Zqxrays() + " run " +
          ZqShellQuote(fs::path(ZQ_EXAMPLES_DIR) / (std::string(part.example) + ".json")) +
          " --threads 1 --first-event " + std::to_string(part.first) + " --events " +
          std::to_string(part.count) + " --seed " + std::to_string(part.seed) + " --output " +
          folder);
      folders += " " + folder;
    }
    for (const int status : RunAtOnce(commands)) {
      ASSERT_EQ(status, 0) << refusal.what << ": " << fStderr;
    }
    EXPECT_EQ(Merge("merged" + folders), 2) << refusal.what;
    EXPECT_NE(fStderr.find(refusal.cause), std::string::npos) << refusal.what << ": " << fStderr;
    EXPECT_NE(fStderr.find("nothing was written"), std::string::npos) << fStderr;
    EXPECT_FALSE(Exists("merged")) << refusal.what;
  }
}

// Folders that were not written by this program's `run` as they are: made by
// another program version, damaged, or no result at all.
TEST_F(ZqxraysScaleTest, MergeRefusesFoldersItCannotReadNamingTheFolder) {
  const std::string run = Zqxrays() + " run " +
                          ZqShellQuote(fs::path(ZQ_EXAMPLES_DIR) / "cerenkov-water.json") +
                          " --threads 1 --events 2 ";
  for (const int status : RunAtOnce({run + "--output a", run + "--first-event 2 --output b"})) {
    ASSERT_EQ(status, 0) << fStderr;
  }
  const fs::path& dir = fRun.Dir();
  fs::copy(dir / "b", dir / "older");
  json state = json::parse(ZqReadFile(dir / "older" / "merge.json"));
  state["provenance"]["program_version"] = "0.0.1";
  fRun.Write("older/merge.json", state.dump(2));
  fs::copy(dir / "b", dir / "damaged");
  const std::string text = ZqReadFile(dir / "b" / "merge.json");
  fRun.Write("damaged/merge.json", text.substr(0, text.size() / 2));
  fs::create_directories(dir / "empty");
  // A record file named by a path out of the folder, the merged one's
  // included: neither read nor written.
  fs::copy(dir / "b", dir / "escaping");
  state = json::parse(ZqReadFile(dir / "b" / "merge.json"));
  state["record_tables"] = {{{"entry", "photon_records"},
                             {"summary",
                              {{"file", "../b/summary.csv"},
                               {"format", "csv"},
                               {"sample", 1},
                               {"records", 0},
                               {"photons", 0}}},
                             {"columns", json::array()},
                             {"dataset", "photons"},
                             {"attributes", json::object()}}};
  fRun.Write("escaping/merge.json", state.dump(2));
  const auto names = [&dir](const std::string& folder) {
    std::vector<std::string> all;
    for (const auto& [name, content] : ZqFolderContent(dir / folder)) {
      all.push_back(name);
    }
    return all;
  };
  const std::vector<std::string> before = names("b");

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a older", "different program versions"},
      {"a damaged", "damaged: merge.json: not as this program writes it"},
      {"a empty", "empty: no merge.json"},
      {"a nowhere", "nowhere: not a folder"},
      {"escaping", "escaping: merge.json: record_tables[0].summary.file: a record file "
                   "\"../b/summary.csv\" of format \"csv\""}};
  for (const auto& [folders, cause] : cases) {
    EXPECT_EQ(Merge("merged " + folders), 2) << folders;
    EXPECT_NE(fStderr.find(cause), std::string::npos) << folders << ": " << fStderr;
    EXPECT_FALSE(Exists("merged")) << folders;
  }
  EXPECT_EQ(names("b"), before) << "a file written out of the merged folder";
  EXPECT_EQ(Merge("merged b a"), 0) << fStderr;
}

// The ranks other than 0 keep their records in scratch folders of $TMPDIR
// until they send them: none is left after the run, and the folder that a
// killed rank left (its process ended) goes at the next run.
TEST_F(ZqxraysScaleTest, MpiRunLeavesNoScratchFolderAndRemovesThoseOfKilledRanks) {
  const std::string mpirun = MpiRunTwo();
  if (mpirun.empty()) {
    GTEST_SKIP() << "zqxrays is built without MPI";
  }
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const fs::path temporary = fRun.Dir() / "tmp";
  const fs::path killed = temporary / ("zqxrays-rank-999999999-" + std::string(host) + "-Ab3dE5");
  fs::create_directories(killed);
  json config = json::parse(ZqReadFile(fs::path(ZQ_EXAMPLES_DIR) / "cerenkov-counter.json"));
  config["output"] = {{"photons", {{"format", "csv"}}}};
  fRun.Write("config.json", config.dump());
  EXPECT_EQ(RunAtOnce({"TMPDIR=" + ZqShellQuote(temporary) + " " + mpirun + " " + Zqxrays() +
                       " run config.json --events 4 --output out"}),
            std::vector<int>{0})
      << fStderr;
  EXPECT_TRUE(Exists("out/photons.csv"));
  for (const auto& entry : fs::directory_iterator(temporary)) {
    EXPECT_NE(entry.path().filename().string().rfind("zqxrays-rank-", 0), 0u) << entry.path();
  }
}

// A refusal under MPI ends every process with the status of one run, said
// once (by rank 0), the output left as it was.
TEST_F(ZqxraysScaleTest, MpiRunRefusesABadOutputOnceWithStatusTwo) {
  const std::string mpirun = MpiRunTwo();
  if (mpirun.empty()) {
    GTEST_SKIP() << "zqxrays is built without MPI";
  }
  fs::create_directories(fRun.Dir() / "notes");
  fRun.Write("notes/notes.txt", "mine");
  EXPECT_EQ(RunAtOnce({mpirun + " " + Zqxrays() + " run " +
                       ZqShellQuote(fs::path(ZQ_EXAMPLES_DIR) / "cerenkov-water.json") +
                       " --events 2 --output notes"}),
            std::vector<int>{2});
  const std::string refusal = "\"notes\" holds \"notes.txt\", which is not a zqxrays result";
  const std::size_t said = fStderr.find(refusal);
  EXPECT_NE(said, std::string::npos) << fStderr;
  EXPECT_EQ(fStderr.find(refusal, said + 1), std::string::npos) << "said twice: " << fStderr;
  EXPECT_EQ(ZqFolderContent(fRun.Dir() / "notes").size(), 1u);
}

} // namespace
