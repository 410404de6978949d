// The results of a run cut into ranges of events (the blocks of the threads):
// merged in event order, they give byte for byte the files of one run, down
// to the last digit of floating-point sums that depend on their order and to
// the place of a process that first makes photons in a later range.
#include "zqxrays/app/RunResults.hh"
#include "support/NamedProcess.hh"
#include "support/RadiatorMedia.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 40;

ZqHistogramAxes Axes() {
  return {{20, 0.0, 10.0, false}, {10, 0.0, 0.5, false}, {8, 0.1, 100.0, true}, std::nullopt};
}

// Event k: a number of photons of "A" and "B" varying from event to event
// (none of "B" in some), over many bins, the lowest and highest energies of
// the run in early events, and from event 7 on photons of
// "late", which the summary does not list; per layer deposits, now and then
// 1e16 MeV among small ones, whose sums round differently when grouped
// otherwise (1e16 + 1 + 1 is 1e16, 1e16 + (1 + 1) is not).
class SyntheticRun {
public:
  SyntheticRun() : fGas(nullptr, Air(), "gas"), fCounter(nullptr, Air(), "counter") {
    fSignals.AddSensitive("gas", &fGas);
    fSignals.AddPhotodetector("counter", &fCounter);
  }

  void Feed(ZqRunResults& results, int first, int count) {
    for (int k = first; k < first + count; ++k) {
      results.BeginEvent(k);
      const int photonsA = 3 + (k * 7) % 11;
      const int photonsB = k % 4 == 0 ? 0 : 1 + (k * 5) % 6;
      for (int i = 0; i < photonsA + photonsB + (k >= 7 ? 2 : 0); ++i) {
        ZqRecordedSecondary photon;
        if (i < photonsA + photonsB) {
          photon.creatorIndex = i < photonsA ? 0 : 1; // "A" and "B" of the summary
        } else {
          photon.creatorProcess = &fLate; // found by its name
        }
        photon.kineticEnergy = 1e-6 * (0.3 + 0.23 * ((k * 13 + i * 7) % 41));
        if (i == 0 && (k == 2 || k == 5)) {
          photon.kineticEnergy = k == 2 ? 0.1e-6 : 9.9e-6; // the lowest and the highest of all
        }
        photon.time = 0.2 * std::pow(1.3, (k + 3 * i) % 29);
        photon.direction = CLHEP::Hep3Vector(0.01 * ((k + i) % 37), 0.0, 1.0).unit();
        photon.parentStepDirection.set(0.0, 0.0, 1.0);
        results.RecordSecondary(photon);
      }
      fSignals.Clear();
      ZqDetectorSignals::Sensitive* gas = fSignals.FindSensitive(&fGas);
      gas->ionisation = k % 6 == 0 ? 1e16 : 1.0;
      gas->photons = 1e-3 * (k % 5);
      gas->xtrAbsorbed = k % 3;
      fSignals.FindPhotodetector(&fCounter)->detected = (k * 17) % 23;
      results.RecordSignals(fSignals);
      results.EndEvent(k);
    }
  }

private:
  NamedProcess fLate{"late"};
  ZqLogicalVolume fGas;
  ZqLogicalVolume fCounter;
  ZqDetectorSignals fSignals;
};

} // namespace

TEST(RunResultsTest, RangesMergedInEventOrderGiveTheFilesOfOneRun) {
  const ZqRunSummary summary({"A", "B"}, {Axes(), Axes()}, Axes());
  const std::optional<ZqDetectorSummary> detector(std::in_place, std::vector<std::string>{"gas"},
                                                  std::vector<std::string>{"counter"}, 10.0);
  SyntheticRun run;
  ZqRunResults whole(summary, detector);
  run.Feed(whole, 0, kEvents);
  const std::map<std::string, std::string> expected = whole.GetSummary().OutputFiles();
  ASSERT_TRUE(expected.count("events.csv"));

  // Ranges of every size, an empty one among them, "late" first in the third.
  const std::vector<int> edges = {0, 1, 4, 4, 9, 10, 23, 40};
  ZqRunResults merged(summary, detector);
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    ZqRunResults range(summary, detector);
    run.Feed(range, edges[i], edges[i + 1] - edges[i]);
    merged.Merge(range);
  }
  const std::map<std::string, std::string> files = merged.GetSummary().OutputFiles();
  for (const auto& [name, content] : expected) {
    ASSERT_TRUE(files.count(name)) << name;
    EXPECT_EQ(files.at(name), content) << name;
  }
  EXPECT_EQ(files.size(), expected.size());
  const std::string json = expected.at("summary.json");
  EXPECT_LT(json.find("\"B\""), json.find("\"late\""));
}
