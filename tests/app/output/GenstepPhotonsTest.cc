// What the record modes write, read back: the rows of gensteps.csv and
// gensteps.h5 rebuild the generation records the processes handed over, and
// their photons, made again from the rows alone, are bit for bit the photon
// records of the tracks mode with step streams; the photon counts per event
// and per step are the sums of the generation records' photons.
#include "zqxrays/app/output/GenstepPhotons.hh"

#include "support/CsvRows.hh"
#include "support/ZqxraysRun.hh"
#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedGenstep.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The scintillator example (a fast component with a rise time) at a
// twentieth of its yield, with Cerenkov light too, which cuts the muon's path
// into steps of 20 photons: some 1500 photons an event, in many steps.
json Config() {
  json config =
      json::parse(ZqReadFile(fs::path(ZQ_SOURCE_DIR) / "examples" / "scintillator-muon.json"));
  config["processes"][0]["yield_factor"] = 0.05;
  config["processes"].push_back({{"type", "Cerenkov"}, {"max_photons_per_step", 20}});
  config["events"] = 3;
  config["seed"] = 21;
  return config;
}

// The table of records of a result folder, as its merge.json describes it,
// and its rows, one vector per row.
struct Records {
  ZqRecordTable table;
  std::vector<std::vector<double>> rows;
};

Records Read(const fs::path& folder) {
  const json state = json::parse(ZqReadFile(folder / "merge.json"));
  Records records{ZqRecordTable::FromJson(state.at("record_tables").at(0)), {}};
  const std::size_t columns = records.table.columns.size();
  std::string error;
  const bool read = records.table.Read(
      folder.string(), 1000,
      [&](const std::vector<double>& rows) {
        for (std::size_t at = 0; at < rows.size(); at += columns) {
          records.rows.emplace_back(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                    rows.begin() + static_cast<std::ptrdiff_t>(at + columns));
        }
      },
      error);
  EXPECT_TRUE(read) << error;
  return records;
}

std::size_t ColumnOf(const ZqRecordTable& table, const std::string& name) {
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].name == name) {
      return i;
    }
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

std::string LabelOf(const ZqRecordTable& table, const std::vector<double>& row,
                    const std::string& column) {
  const std::size_t i = ColumnOf(table, column);
  return table.columns[i].labels.at(static_cast<std::size_t>(row[i]));
}

// Runs of the configuration, by the program, in the records of each mode.
class GenstepPhotonsTest : public ::testing::Test {
protected:
  void RunAs(const char* folder, const json& opticalPhotons, const json& output = json::object()) {
    json config = Config();
    config["optical_photons"] = opticalPhotons;
    config["output"] = output;
    fRun.Write("config.json", config.dump());
    ASSERT_EQ(fRun.Run(std::string("run config.json --threads 2 --output ") + folder), 0)
        << fRun.Stderr();
  }
  fs::path Folder(const char* name) const { return fRun.Dir() / name; }

  ZqxraysRun fRun;
};

} // namespace

// The rows rebuild the records the processes handed over in a run of the same
// configuration and seed, field by field (the energies, written in eV, within
// their rounding), and their photons are the photon records of the tracks
// mode, every number bit for bit, in both formats.
TEST_F(GenstepPhotonsTest, RecordsReadBackAreThoseHandedOverAndMakeTheTracksPhotons) {
  ZqRunConfig config;
  const ZqProcessFactory factory;
  json document = Config();
  document["optical_photons"] = {{"mode", "gensteps"}};
  ASSERT_FALSE(ZqParseRunConfig(document, factory, config));
  ZqConfigError error;
  const auto run = ZqConfiguredRun::Build(config, factory, error);
  ASSERT_TRUE(run) << error.What();
  struct Capture : ZqRunObserver {
    std::vector<ZqRecordedGenstep> gensteps;
    void RecordGenstep(const ZqRecordedGenstep& g) override { gensteps.push_back(g); }
  } handed;
  run->AddRecorder(&handed);
  run->Run();
  RunAs("tracks", {{"mode", "tracks"}, {"step_streams", true}}, {{"photons", {{"format", "csv"}}}});
  RunAs("gensteps-csv", {{"mode", "gensteps"}, {"format", "csv"}});
  RunAs("gensteps-h5", {{"mode", "gensteps"}, {"format", "hdf5"}});

  const Records tracks = Read(Folder("tracks"));
  ASSERT_GT(tracks.rows.size(), 3000u);
  for (const char* folder : {"gensteps-csv", "gensteps-h5"}) {
    SCOPED_TRACE(folder);
    const Records gensteps = Read(Folder(folder));
    ASSERT_EQ(gensteps.rows.size(), handed.gensteps.size());
    const ZqGenstepPhotons regenerate(run->GetSetup(), gensteps.table);
    std::size_t photon = 0;
    for (std::size_t r = 0; r < gensteps.rows.size(); ++r) {
      const double* row = gensteps.rows[r].data();
      const ZqOpticalGenstep& g = handed.gensteps[r].genstep;
      const ZqOpticalGenstep rebuilt = regenerate.Genstep(row);
      EXPECT_EQ(regenerate.Value(row, "event"), handed.gensteps[r].eventID);
      EXPECT_EQ(regenerate.Label(row, "process"), handed.gensteps[r].creatorProcess);
      EXPECT_EQ(regenerate.Value(row, "step"), handed.gensteps[r].stepNumber);
      EXPECT_EQ(std::make_tuple(rebuilt.process, rebuilt.materialIndex, rebuilt.parentID,
                                rebuilt.component, rebuilt.numberOfPhotons, rebuilt.seed),
                std::make_tuple(g.process, g.materialIndex, g.parentID, g.component,
                                g.numberOfPhotons, g.seed));
      EXPECT_EQ(std::vector<double>({rebuilt.charge, rebuilt.preStepTime, rebuilt.postStepTime,
                                     rebuilt.preStepSpeed, rebuilt.postStepSpeed,
                                     rebuilt.stepLength, rebuilt.meanNumberOfPhotons,
                                     rebuilt.minIndex, rebuilt.maxIndex, rebuilt.preStepYield,
                                     rebuilt.postStepYield, rebuilt.riseTime, rebuilt.decayTime}),
                std::vector<double>({g.charge, g.preStepTime, g.postStepTime, g.preStepSpeed,
                                     g.postStepSpeed, g.stepLength, g.meanNumberOfPhotons,
                                     g.minIndex, g.maxIndex, g.preStepYield, g.postStepYield,
                                     g.riseTime, g.decayTime}));
      EXPECT_EQ(rebuilt.preStepPosition, g.preStepPosition);
      EXPECT_EQ(rebuilt.postStepPosition, g.postStepPosition);
      EXPECT_NEAR(rebuilt.minEnergy, g.minEnergy, 1e-15 * g.minEnergy);
      EXPECT_NEAR(rebuilt.maxEnergy, g.maxEnergy, 1e-15 * g.maxEnergy);
      for (const ZqGeneratedPhoton& made : regenerate.Photons(row)) {
        ASSERT_LT(photon, tracks.rows.size());
        const std::vector<double>& record = tracks.rows[photon++];
        const auto at = [&](const char* column) { return record[ColumnOf(tracks.table, column)]; };
        EXPECT_EQ(at("event"), regenerate.Value(row, "event"));
        EXPECT_EQ(LabelOf(tracks.table, record, "process"), regenerate.Label(row, "process"));
        EXPECT_EQ(LabelOf(tracks.table, record, "volume"), regenerate.Label(row, "volume"));
        EXPECT_EQ(at("parent_id"), regenerate.Value(row, "parent_id"));
        EXPECT_EQ(std::vector<double>({at("x_mm"), at("y_mm"), at("z_mm"), at("direction_x"),
                                       at("direction_y"), at("direction_z"), at("polarization_x"),
                                       at("polarization_y"), at("polarization_z"), at("energy_eV"),
                                       at("time_ns")}),
                  std::vector<double>(
                      {made.position.x(), made.position.y(), made.position.z(), made.direction.x(),
                       made.direction.y(), made.direction.z(), made.polarization.x(),
                       made.polarization.y(), made.polarization.z(),
                       made.energy / ZqPhysicalConstants::kElectronVolt, made.time}))
            << "photon " << photon - 1;
      }
    }
    EXPECT_EQ(photon, tracks.rows.size());
  }
}

// The counts per event and per step are the generation records' photons
// summed over each event, process and volume, and each step.
TEST_F(GenstepPhotonsTest, PhotonCountsAreTheSumsOfTheGenerationRecords) {
  RunAs("gensteps-csv", {{"mode", "gensteps"}, {"format", "csv"}});
  RunAs("counts-event", {{"mode", "counts"}, {"format", "csv"}});
  RunAs("counts-step", {{"mode", "counts"}, {"format", "hdf5"}, {"counts_per", "step"}});
  const Records gensteps = Read(Folder("gensteps-csv"));
  using Key = std::vector<std::string>;
  std::map<Key, double> perEvent, perStep;
  const auto cell = [](const Records& records, const std::vector<double>& row,
                       const std::string& column) {
    const std::size_t i = ColumnOf(records.table, column);
    return records.table.columns[i].labels.empty()
               ? std::to_string(static_cast<long long>(row[i]))
               : records.table.columns[i].labels.at(static_cast<std::size_t>(row[i]));
  };
  for (const std::vector<double>& row : gensteps.rows) {
    const double photons = row[ColumnOf(gensteps.table, "photons")];
    Key key = {cell(gensteps, row, "event"), cell(gensteps, row, "process"),
               cell(gensteps, row, "volume")};
    perEvent[key] += photons;
    key.push_back(cell(gensteps, row, "parent_id"));
    key.push_back(cell(gensteps, row, "step"));
    perStep[key] += photons;
  }
  for (const auto& [folder, expected] :
       {std::pair<const char*, const std::map<Key, double>*>{"counts-event", &perEvent},
        {"counts-step", &perStep}}) {
    SCOPED_TRACE(folder);
    const Records counts = Read(Folder(folder));
    std::map<Key, double> read;
    for (const std::vector<double>& row : counts.rows) {
      Key key = {cell(counts, row, "event"), cell(counts, row, "process"),
                 cell(counts, row, "volume")};
      if (expected == &perStep) {
        key.push_back(cell(counts, row, "parent_id"));
        key.push_back(cell(counts, row, "step"));
      }
      EXPECT_EQ(read.count(key), 0u) << "a key counted twice";
      read[key] = row[ColumnOf(counts.table, "photons")];
    }
    EXPECT_EQ(read, *expected);
  }
  EXPECT_GT(perStep.size(), 5 * perEvent.size()); // steps the event counts add up
}
