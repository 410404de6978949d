// The record modes of the optical photons: generation records or photon
// counts in place of photon tracks. Their photon counts are those of photon
// tracks drawn from streams of their own per step (same seed, any threads),
// and a run of 1e8 photons holds no photon track.
#include "zqxrays/app/output/OpticalRecords.hh"

#include "support/CsvRows.hh"
#include "support/RecordingExceptionHandler.hh"
#include "support/ZqxraysRun.hh"
#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/host/RecordedGenstep.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// The scintillator example with Cerenkov light too (its plastic has a RINDEX).
json ScintillatorWithCerenkov() {
  const char* source = ZQ_SOURCE_DIR;
  json config = json::parse(ZqReadFile(fs::path(source) / "examples" / "scintillator-muon.json"));
  config["processes"].push_back({{"type", "Cerenkov"}});
  config["events"] = 12;
  return config;
}

// The photons of the generation records and the photon tracks a run made.
struct Tally : ZqRunObserver {
  long long photons = 0;
  long long tracks = 0;
  void RecordGenstep(const ZqRecordedGenstep& g) override { photons += g.genstep.numberOfPhotons; }
  void RecordSecondary(const ZqRecordedSecondary&) override { ++tracks; }
};

// Runs with at most `bound` secondaries held per step.
void RunWithStepBound(ZqConfiguredRun& run, int bound) {
  const int saved = ZqParticleChange::GetMaxSecondariesPerStep();
  ZqParticleChange::SetMaxSecondariesPerStep(bound);
  run.Run();
  ZqParticleChange::SetMaxSecondariesPerStep(saved);
}

// Photons per process of a CSV of rows with a `process` and a `photons` column.
std::map<std::string, long long> PhotonsByProcess(const std::string& csv) {
  std::map<std::string, long long> photons;
  std::istringstream in(csv);
  std::string header;
  std::getline(in, header);
  std::vector<std::string> names;
  std::stringstream columns(header);
  for (std::string name; std::getline(columns, name, ',');) {
    names.push_back(name);
  }
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  const std::size_t process = column("process"), count = column("photons");
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) {
      cells.push_back(cell);
    }
    photons[cells.at(process)] += std::stoll(cells.at(count));
  }
  return photons;
}
} // namespace

// Counts, generation records and photon tracks of streams of their own agree
// on every photon count of the summary, on one thread and on three.
TEST(OpticalRecordsTest, RecordModesCountThePhotonsOfTheTracks) {
  ZqxraysRun run;
  const json base = ScintillatorWithCerenkov();
  struct Mode {
    const char* name;
    json settings;
    const char* file; // of the records; null for tracks
  } modes[] = {
      {"tracks", {{"mode", "tracks"}, {"step_streams", true}}, nullptr},
      {"counts", {{"mode", "counts"}, {"format", "csv"}}, "photon_counts.csv"},
      {"steps",
       {{"mode", "counts"}, {"format", "csv"}, {"counts_per", "step"}},
       "photon_counts.csv"},
      {"gensteps", {{"mode", "gensteps"}, {"format", "csv"}}, "gensteps.csv"},
  };
  json expected;
  for (const Mode& mode : modes) {
    json config = base;
    config["optical_photons"] = mode.settings;
    run.Write(std::string(mode.name) + ".json", config.dump());
    for (const char* threads : {"1", "3"}) {
      const std::string out = std::string(mode.name) + threads;
      ASSERT_EQ(run.Run("run " + std::string(mode.name) + ".json --no-table-cache --output " + out +
                        " --threads " + threads),
                0)
          << run.Stderr();
      const json summary = json::parse(ZqReadFile(run.Dir() / out / "summary.json"));
      json counts;
      for (const json& process : summary.at("processes")) {
        counts[process.at("name").get<std::string>()] = {process.at("photons_total"),
                                                         process.at("photons_per_event_rms")};
      }
      if (expected.is_null()) {
        expected = counts;
        ASSERT_GT(counts.at("Cerenkov")[0].get<long long>(), 1000);
        ASSERT_GT(counts.at("Scintillation")[0].get<long long>(), 1000);
      }
      EXPECT_EQ(counts, expected) << out;
      if (mode.file != nullptr) {
        const auto photons = PhotonsByProcess(ZqReadFile(run.Dir() / out / mode.file));
        for (const char* process : {"Cerenkov", "Scintillation"}) {
          EXPECT_EQ(photons.at(process), expected.at(process)[0].get<long long>()) << out;
        }
        EXPECT_EQ(summary.at("optical_records").at("file"), mode.file);
      }
    }
  }
}

// 1e8 Cerenkov photons in 41 events, with at most 10 secondaries allowed per
// step: a step that held its photons as tracks would be refused ("pc003").
TEST(OpticalRecordsTest, GenstepsOfOneHundredMillionPhotonsHoldNoPhotonTrack) {
  const char* text = R"cfg({
    "materials": [
      {"name": "dense glass", "formula": "SiO2", "density_g_cm3": 1.0, "state": "solid",
       "properties": {"RINDEX": {"energies_eV": [1.0, 10.0], "values": [2.0, 2.0]}}},
      {"nist": "Air, Dry (near sea level)"}],
    "world": {"material": "Air, Dry (near sea level)", "size_mm": [1000, 1000, 22000]},
    "layers": [{"material": "dense glass", "thickness_mm": 10000}],
    "gun": {"particle": "mu-", "kinetic_energy_MeV": 100000, "position_mm": [0, 0, -10500],
            "direction": [0, 0, 1]},
    "processes": [{"type": "Cerenkov", "max_photons_per_step": 1000000}],
    "optical_photons": {"mode": "gensteps"},
    "events": 41})cfg";
  const ZqProcessFactory factory;
  for (const bool records : {true, false}) {
    ZqRunConfig config;
    ASSERT_FALSE(ZqParseRunConfigText(text, "test", factory, config));
    if (!records) {
      config.opticalPhotons.mode = ZqOpticalPhotonMode::Tracks;
      config.events = 1;
    }
    ZqConfigError error;
    auto run = ZqConfiguredRun::Build(config, factory, error);
    ASSERT_TRUE(run) << error.What();
    Tally tally;
    run->AddRecorder(&tally);
    RecordingExceptionHandler handler;
    RunWithStepBound(*run, 10);
    if (records) {
      EXPECT_GE(tally.photons, 100000000);
      EXPECT_EQ(tally.tracks, 0);
      EXPECT_EQ(handler.Count("pc003"), 0);
      EXPECT_EQ(run->GetSummary().ToJson().at("processes")[0].at("photons_total"), tally.photons);
    } else {
      EXPECT_GT(handler.Count("pc003"), 0); // the bound holds photon tracks back
    }
  }
}

// A LYSO-like slab (30 000 photons per MeV) runs with a 1 GeV gun, three times
// the energy whose whole light would exceed the photons one step may hold:
// the record modes count the photons without any bound, and photon tracks
// (drawn from streams of their own per step, as in the record modes) come to
// the same count when each step may hold only 10 000 of them at once, which
// the step hands to the host in batches.
TEST(OpticalRecordsTest, ALysoSlabRunsWithAGunAboveTheBoundOfOneStep) {
  const char* text = R"cfg({
    "materials": [
      {"name": "LYSO", "formula": "Lu2SiO5", "density_g_cm3": 7.4, "state": "solid",
       "properties": {"FASTCOMPONENT": {"energies_eV": [2.8, 3.1], "values": [1.0, 1.0]}},
       "constants": {"SCINTILLATIONYIELD": 30000, "RESOLUTIONSCALE": 1.0,
                     "FASTTIMECONSTANT": 40}},
      {"nist": "Air, Dry (near sea level)"}],
    "world": {"material": "Air, Dry (near sea level)", "size_mm": [100, 100, 100]},
    "layers": [{"material": "LYSO", "thickness_mm": 10}],
    "gun": {"particle": "mu-", "kinetic_energy_MeV": 1000, "position_mm": [0, 0, -20],
            "direction": [0, 0, 1]},
    "processes": [{"type": "Scintillation", "birks_saturation": false}],
    "optical_photons": {"mode": "counts"},
    "events": 2})cfg";
  const ZqProcessFactory factory;
  std::vector<long long> totals;
  for (const char* mode : {"counts", "gensteps", "tracks"}) {
    SCOPED_TRACE(mode);
    json document = json::parse(text);
    document["optical_photons"] = {{"mode", mode}};
    if (std::string(mode) == "tracks") {
      document["optical_photons"]["step_streams"] = true;
    }
    ZqRunConfig config;
    const auto refused = ZqParseRunConfig(document, factory, config);
    ASSERT_FALSE(refused) << refused->What();
    ZqConfigError error;
    auto run = ZqConfiguredRun::Build(config, factory, error);
    ASSERT_TRUE(run) << error.What();
    Tally tally;
    run->AddRecorder(&tally);
    RecordingExceptionHandler handler;
    RunWithStepBound(*run, 10000);
    EXPECT_TRUE(handler.Reports().empty());
    totals.push_back(run->GetSummary().ToJson().at("processes")[0].at("photons_total"));
    EXPECT_EQ(tally.tracks, std::string(mode) == "tracks" ? totals.back() : 0);
  }
  EXPECT_GT(totals[0], 2 * 30000 * 5); // some 9 MeV a muon in 1 cm of LYSO
  EXPECT_EQ(totals[1], totals[0]);
  EXPECT_EQ(totals[2], totals[0]);
}
