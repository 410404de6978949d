// The photon recorder: `sample` k keeps exactly the photons numbered 0, k,
// 2k, ... over the whole run (across events of any size, empty ones
// included); an event's records reach the writer at its end, all at once and
// in event order; every column holds its photon's quantity in the unit its
// name states, processes and volumes as labels.
#include "zqxrays/app/output/PhotonRecorder.hh"
#include "support/NamedProcess.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ZqPhysicalConstants::kElectronVolt;

// Keeps the rows it is given.
class MemoryWriter : public ZqRecordWriter {
public:
  MemoryWriter(std::vector<ZqRecordColumn> columns, std::vector<std::vector<double>>& rows)
      : ZqRecordWriter(std::move(columns)), fRows(rows) {}
  bool Close(std::string&) override { return true; }

private:
  void WriteRow(const double* row) override { fRows.emplace_back(row, row + GetColumns().size()); }
  std::vector<std::vector<double>>& fRows;
};

class PhotonRecorderTest : public ::testing::Test {
protected:
  PhotonRecorderTest()
      : fWater(ZqMaterial::BuildNist("Water, Liquid")), fDetector(fWater, 100, 100, 100, -10) {
    fDetector.AddLayer("radiator", fWater, 5, 100, 100);
    fDetector.AddLayer("gas", fWater, 5, 100, 100);
  }

  const ZqVPhysicalVolume* Layer(std::size_t i) const {
    return fDetector.GetWorldLogical()->GetDaughter(i);
  }

  // Runs events of these photon counts through a recorder of this sample;
  // photon j of the run has energy j eV. Keeps the rows each event wrote and
  // checks that nothing reaches the writer before an event ends.
  std::unique_ptr<ZqPhotonRecorder> Run(const std::vector<int>& counts, long sample) {
    auto recorder = std::make_unique<ZqPhotonRecorder>(
        std::vector<std::string>{"Cerenkov", "Scintillation"}, *fDetector.GetWorldVolume(), sample);
    recorder->SetWriter(std::make_unique<MemoryWriter>(recorder->GetColumns(), fRows));
    int photon = 0;
    for (std::size_t event = 0; event < counts.size(); ++event) {
      recorder->BeginEvent(static_cast<int>(event));
      const std::size_t before = fRows.size();
      for (int i = 0; i < counts[event]; ++i) {
        ZqRecordedSecondary secondary;
        secondary.eventID = static_cast<int>(event);
        secondary.kineticEnergy = photon++ * kElectronVolt;
        secondary.creatorIndex = i % 2; // "Cerenkov", "Scintillation"
        secondary.creatorVolume = Layer(static_cast<std::size_t>(i % 2));
        recorder->RecordSecondary(secondary);
      }
      EXPECT_EQ(fRows.size(), before) << "rows written before the end of event " << event;
      recorder->EndEvent(static_cast<int>(event));
      fWritten.push_back(fRows.size() - before);
    }
    return recorder;
  }

  ZqMaterial* fWater;
  ZqLayeredDetector fDetector;
  std::vector<std::vector<double>> fRows;
  std::vector<std::size_t> fWritten; // rows per event
};

TEST_F(PhotonRecorderTest, SampleKeepsExactlyEveryKthPhotonOfTheRun) {
  // 0 + 5 + 1 + 0 + 7 + 3 = 16 photons.
  const std::vector<int> counts = {0, 5, 1, 0, 7, 3};
  struct Case {
    long sample;
    std::vector<double> kept; // photon numbers
  };
  const std::vector<Case> cases = {{1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                                   {3, {0, 3, 6, 9, 12, 15}},
                                   {5, {0, 5, 10, 15}},
                                   {16, {0}},
                                   {1000, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("sample " + std::to_string(c.sample));
    fRows.clear();
    fWritten.clear();
    const auto recorder = Run(counts, c.sample);
    std::vector<double> kept;
    for (const auto& row : fRows) {
      kept.push_back(row.at(12)); // energy_eV
    }
    EXPECT_EQ(kept, c.kept);
    const nlohmann::json json = recorder->ToJson();
    EXPECT_EQ(json.at("photons"), 16);
    EXPECT_EQ(json.at("records"), c.kept.size());
    EXPECT_EQ(json.at("sample"), c.sample);
  }
}

TEST_F(PhotonRecorderTest, RecordsComeWholePerEventInEventOrderWithTheirQuantities) {
  Run({2, 0, 3}, 1);
  EXPECT_EQ(fWritten, (std::vector<std::size_t>{2, 0, 3}));
  std::vector<double> events;
  for (const auto& row : fRows) {
    events.push_back(row.at(0));
  }
  EXPECT_EQ(events, (std::vector<double>{0, 0, 2, 2, 2}));

  fRows.clear();
  ZqPhotonRecorder recorder({"Cerenkov", "XTR"}, *fDetector.GetWorldVolume(), 1);
  recorder.SetWriter(std::make_unique<MemoryWriter>(recorder.GetColumns(), fRows));
  ZqRecordedSecondary photon;
  photon.eventID = 7;
  photon.creatorIndex = 1; // "XTR"
  photon.creatorVolume = Layer(1);
  photon.parentID = 3;
  photon.position = {1.5, -2.5, 4.0};
  photon.direction = {0.6, 0.0, 0.8};
  photon.polarization = {0.0, 1.0, 0.0};
  photon.kineticEnergy = 0.0123; // MeV
  photon.time = 0.75;            // ns
  recorder.BeginEvent(7);
  recorder.RecordSecondary(photon);
  photon.creatorVolume = fDetector.GetWorldVolume();
  const NamedProcess cerenkov("Cerenkov");
  photon.creatorIndex = -1; // a process of another run manager: found by its name
  photon.creatorProcess = &cerenkov;
  recorder.RecordSecondary(photon);
  recorder.EndEvent(7);
  ASSERT_EQ(fRows.size(), 2u);
  EXPECT_EQ(fRows[0], (std::vector<double>{7, 1, 3, 1.5, -2.5, 4.0, 0.6, 0.0, 0.8, 0.0, 1.0, 0.0,
                                           0.0123 / kElectronVolt, 0.75, 2}));
  EXPECT_EQ(fRows[1][1], 0);  // Cerenkov
  EXPECT_EQ(fRows[1][14], 0); // World
  const auto& columns = recorder.GetColumns();
  ASSERT_EQ(columns.size(), 15u);
  EXPECT_EQ(columns[12].name, "energy_eV");
  EXPECT_EQ(columns[1].labels, (std::vector<std::string>{"Cerenkov", "XTR"}));
  EXPECT_EQ(columns[14].labels, (std::vector<std::string>{"World", "radiator", "gas"}));
  EXPECT_NEAR(fRows[0][12], 12300.0, 1e-9);

  const NamedProcess unknown("Unknown");
  photon.creatorProcess = &unknown;
  EXPECT_THROW(recorder.RecordSecondary(photon), std::logic_error);
  photon.creatorIndex = 2; // beyond the processes given, and of no known name
  EXPECT_THROW(recorder.RecordSecondary(photon), std::logic_error);
}

} // namespace
