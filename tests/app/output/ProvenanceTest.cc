// Every output of `zqxrays run` and `zqxrays xtr` says how it was made: the
// JSON files in their "provenance" object, the HDF5 records in attributes,
// and each CSV file through the summary that names it; the configuration
// recorded is the one that ran, command-line overrides included. What
// differs between two runs of one seed is in run.json alone: every other
// file is the same byte for byte, even a second later.
#include "support/Hdf5File.hh"
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/UsableCpus.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

json RunConfig(const std::string& format) {
  return {
      {"materials",
       {{{"nist", "Water, Liquid"},
         {"properties", {{"RINDEX", {{"energies_eV", {2.0, 3.5}}, {"values", {1.333, 1.349}}}}}}},
        {{"nist", "Air, Dry (near sea level)"}}}},
      {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {200, 200, 200}}}},
      {"layers", {{{"material", "Water, Liquid"}, {"thickness_mm", 5}}}},
      {"gun",
       {{"particle", "mu-"},
        {"kinetic_energy_MeV", 10000},
        {"position_mm", {0, 0, -50}},
        {"direction", {0, 0, 1}}}},
      {"processes", {{{"type", "Cerenkov"}, {"max_photons_per_step", 100}}}},
      {"events", 10},
      {"output", {{"photons", {{"format", format}, {"sample", 3}}}}}};
}

class ProvenanceTest : public ::testing::Test {
protected:
  // The provenance that every file of a result must state.
  static void ExpectProvenance(const json& provenance, const std::string& command,
                               const json& configuration, const std::string& version) {
    EXPECT_EQ(provenance.at("program"), "zqxrays");
    EXPECT_EQ(provenance.at("program_version"), version);
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(provenance.at("schema_version"), 1);
    EXPECT_EQ(provenance.at("command"), command);
    EXPECT_EQ(provenance.at("seed"), configuration.at("seed"));
    EXPECT_EQ(provenance.at("events"), configuration.at("events"));
    EXPECT_EQ(provenance.at("configuration"), configuration);
  }
  std::string Version() {
    EXPECT_EQ(fRun.Run("--version >version.txt"), 0);
    std::string version = ZqReadFile(fRun.Dir() / "version.txt");
    return version.substr(0, version.find('\n'));
  }

  ZqxraysRun fRun;
};

TEST_F(ProvenanceTest, EveryOutputRecordsHowItWasMade) {
  const std::string version = Version();
  const json config = RunConfig("hdf5");
  fRun.Write("config.json", config.dump());
  ASSERT_EQ(fRun.Run("run config.json --output out --events 3 --seed 11 --threads 2"), 0)
      << fRun.Stderr();
  json ran = config;
  ran["events"] = 3;
  ran["seed"] = 11;
  const fs::path out = fRun.Dir() / "out";

  const json summary = json::parse(ZqReadFile(out / "summary.json"));
  ExpectProvenance(summary.at("provenance"), "run", ran, version);
  const json run = json::parse(ZqReadFile(out / "run.json"));
  ExpectProvenance(run.at("provenance"), "run", ran, version);
  for (const char* key : {"start_time_utc", "end_time_utc", "host"}) {
    EXPECT_TRUE(run.at(key).is_string()) << key;
  }
  EXPECT_LE(run.at("start_time_utc").get<std::string>(), run.at("end_time_utc").get<std::string>());
  EXPECT_GE(run.at("wall_time_s").get<double>(), 0.0);
  EXPECT_EQ(run.at("threads"), 2);
  EXPECT_EQ(run.at("processes"), 1);
  // By default one table thread per CPU the program may use.
  EXPECT_EQ(run.at("table_threads"), ZqUsableCpus());

  const Hdf5File records(out / "photons.h5");
  json attributes = {{"program", records.Text("program")},
                     {"program_version", records.Text("program_version")},
                     {"schema_version", records.Integer("schema_version")},
                     {"command", records.Text("command")},
                     {"seed", records.Integer("seed")},
                     {"events", records.Integer("events")},
                     {"configuration", json::parse(records.Text("configuration"))}};
  ExpectProvenance(attributes, "run", ran, version);
  EXPECT_EQ(records.Text("filetype"), "zqxrays-photons");
  EXPECT_EQ(records.Integer("version"), 1);
  EXPECT_EQ(records.Integer("sample"), 3);

  // Every CSV is named by the summary beside it.
  std::set<std::string> named;
  for (const json& process : summary.at("processes")) {
    for (const char* histogram : {"energy_histogram", "angle_histogram", "time_histogram"}) {
      named.insert(process.at(histogram).at("file").get<std::string>());
    }
  }
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(out)) {
    files.insert(entry.path().filename().string());
  }
  // merge.json, which states its own provenance.
  ExpectProvenance(json::parse(ZqReadFile(out / "merge.json")).at("provenance"), "run", ran,
                   version);
  named.insert({"summary.json", "run.json", "log.txt", "merge.json",
                summary.at("photon_records").at("file")});
  EXPECT_EQ(files, named);
}

// One unit per quantity: `xtr` gives photon energies in eV as `run` does;
// its tables span 1 to 91.2 keV.
TEST_F(ProvenanceTest, XtrRecordsHowItWasMadeAndGivesEnergiesInElectronvolts) {
  const std::string version = Version();
  fRun.Write("xtr.json", ZqRegularStackConfig().dump());
  ASSERT_EQ(fRun.Run("xtr xtr.json --output tables"), 0) << fRun.Stderr();
  json ran = ZqRegularStackConfig();
  ran["events"] = 100; // the defaults, recorded
  ran["seed"] = 12345;
  const fs::path out = fRun.Dir() / "tables";
  const json tables = json::parse(ZqReadFile(out / "xtr-tables.json"));
  ExpectProvenance(tables.at("provenance"), "xtr", ran, version);
  ExpectProvenance(json::parse(ZqReadFile(out / "run.json")).at("provenance"), "xtr", ran, version);
  EXPECT_EQ(tables.at("files"), (json{"xtr-yield.csv", "xtr-spectrum.csv"}));
  const json& interval = tables.at("bins").back().at("spectrum").front();
  EXPECT_NEAR(interval.at("energy_low_eV").get<double>(), 1000.0, 1e-6);
  const json& last = tables.at("bins").back().at("spectrum").back();
  EXPECT_NEAR(last.at("energy_high_eV").get<double>(), 91200.0, 100.0);
  const std::string spectrum = ZqReadFile(out / "xtr-spectrum.csv");
  EXPECT_EQ(spectrum.substr(0, spectrum.find('\n')),
            "lorentz_factor,energy_low_eV,energy_high_eV,photons_per_crossing");
}

TEST_F(ProvenanceTest, OneSeedGivesIdenticalFoldersApartFromRunJson) {
  const std::vector<std::string> formats = {"hdf5", "csv"};
  const auto runAll = [&](const std::string& folder) {
    for (const std::string& format : formats) {
      fRun.Write(format + ".json", RunConfig(format).dump());
      ASSERT_EQ(fRun.Run("run " + format + ".json --output " + folder + format), 0)
          << fRun.Stderr();
    }
  };
  runAll("a-");
  // HDF5 would store the second of its objects' creation if asked.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  runAll("b-");
  for (const std::string& format : formats) {
    SCOPED_TRACE(format);
    auto a = ZqFolderContent(fRun.Dir() / ("a-" + format));
    auto b = ZqFolderContent(fRun.Dir() / ("b-" + format));
    EXPECT_EQ(a.size(), 8u); // summary, run, log, merge state, records, three histograms
    EXPECT_NE(a.at("run.json"), b.at("run.json"));
    for (const char* file : {"run.json", "log.txt"}) {
      a.erase(file);
      b.erase(file);
    }
    EXPECT_EQ(a, b);
  }
}

} // namespace
