// Events on several threads: every photon-emitting process of the library runs
// in worker instances that share the tables of one master (CloneForWorker),
// the run's events are cut into blocks taken by the threads in turn, and the
// photons of every event come back in event order exactly as one thread makes
// them. These tests are also built alone and run under ThreadSanitizer.
#include "zqxrays/host/ThreadedRun.hh"
#include "support/ConsoleCapture.hh"
#include "support/RadiatorMedia.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/UniformMagField.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/optical/Cerenkov.hh"
#include "zqxrays/optical/Scintillation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"
#include "zqxrays/transition/VTRModel.hh"
#include "zqxrays/transition/VTransitionRadiation.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace {
using ZqPhysicalConstants::kElectronVolt;
using ZqPhysicalConstants::kTesla;

// A photon as the run records it, compared exactly.
using Photon = std::tuple<std::string, double, double, double, double, double>;

// The photons of the events one observer saw, event by event.
class EventRecorder : public ZqRunObserver {
public:
  void BeginEvent(int eventID) override { fEvents.push_back({eventID, {}}); }
  void RecordSecondary(const ZqRecordedSecondary& p) override {
    fEvents.back().second.emplace_back(p.CreatorName(), p.kineticEnergy, p.time, p.position.x(),
                                       p.position.z(), p.direction.x());
  }
  std::vector<std::pair<int, std::vector<Photon>>> fEvents;
};

// A transition-radiation model shared by the threads: one photon of 10 to
// 20 keV along the particle per passage, where the passage began.
class OnePhotonModel : public ZqVTRModel {
public:
  void ProduceFromSegments(ZqParticleChange& change, const std::vector<const ZqMaterial*>&,
                           const std::vector<double>&, const std::vector<CLHEP::Hep3Vector>&,
                           const CLHEP::Hep3Vector& start, const ZqTrack& track) override {
    change.SetNumberOfSecondaries(1);
    const double energy = 0.01 * (1.0 + ZqFlatRandom());
    change.AddSecondary(new ZqTrack(
        new ZqDynamicParticle(ZqGamma::Definition(), track.GetMomentumDirection(), energy),
        track.GetGlobalTime(), start));
  }
  void DescribeModel() const override {}
};

// Water (refractive and scintillating) and a polypropylene foil before an XTR
// radiator of air, in a 1 T field, crossed by 2 GeV electrons: every process
// of the library makes photons in every event.
class ThreadedRunTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
    if (water->GetMaterialPropertiesTable() == nullptr) {
      auto* properties = new ZqMaterialPropertiesTable();
      const double eV = kElectronVolt;
      properties->AddProperty("RINDEX", {2.0 * eV, 2.75 * eV, 3.5 * eV}, {1.333, 1.339, 1.349});
      properties->AddProperty("FASTCOMPONENT", {2.0 * eV, 3.0 * eV, 3.5 * eV}, {0.2, 1.0, 0.4});
      properties->AddConstProperty("SCINTILLATIONYIELD", 20.0);
      properties->AddConstProperty("RESOLUTIONSCALE", 1.0);
      properties->AddConstProperty("FASTTIMECONSTANT", 2.0);
      water->SetMaterialPropertiesTable(properties);
    }
    Foil();
    Air();
  }

  ThreadedRunTest() : fDetector(Air(), 500.0, 500.0, 500.0, -100.0), fField({0.0, kTesla, 0.0}) {
    // The model sees the passage from the foil into the radiator.
    const ZqRegion* foilRegion = fDetector.CreateRegion("tr");
    fDetector.AddLayer("water", ZqMaterial::GetMaterial("Water, Liquid"), 20.0, 400.0, 400.0);
    fDetector.AddLayer("foil", Foil(), 0.5, 400.0, 400.0, foilRegion);
    ZqLogicalVolume* envelope =
        fDetector.AddLayer("radiator", Air(), 21.5, 400.0, 400.0, foilRegion);
    fDetector.ReleaseLogicalVolume(envelope);
    ZqTransportationManager::GetTransportationManager()->SetWorldField(&fField);

    ConsoleCapture quiet;
    auto xtr =
        std::make_unique<ZqRegularXTRadiator>(envelope, Foil(), Air(), 0.015, 0.2, 100, "xtr");
    xtr->SetAngleDistribution(true);
    auto tr = std::make_unique<ZqVTransitionRadiation>("tr");
    tr->SetRegion(foilRegion);
    tr->SetModel(&fModel);
    fProcesses.push_back(std::make_unique<ZqCerenkov>());
    fProcesses.push_back(std::make_unique<ZqScintillation>());
    fProcesses.push_back(std::move(xtr));
    fProcesses.push_back(std::make_unique<ZqForwardXrayTR>(Foil()->GetName(), Air()->GetName()));
    fProcesses.push_back(std::make_unique<ZqSynchrotronRadiation>());
    fProcesses.push_back(std::make_unique<ZqSynchrotronRadiationInMat>("SynchrotronInMat"));
    fProcesses.push_back(std::move(tr));
    fRun.SetWorldVolume(fDetector.GetWorldVolume());
    for (const auto& process : fProcesses) {
      process->SetVerboseLevel(0);
      fRun.AddProcess(process.get());
    }
    ZqParticleGun& gun = fRun.GetParticleGun();
    gun.particle = ZqElectron::Definition();
    gun.kineticEnergy = 2000.0;
    gun.position = CLHEP::Hep3Vector(0.0, 0.0, -400.0);
    fRun.SetSeed(2718);
  }
  ~ThreadedRunTest() override {
    ZqTransportationManager::GetTransportationManager()->SetWorldField(nullptr);
  }

  // The events of the range, recorded in the order the blocks come back.
  std::vector<std::pair<int, std::vector<Photon>>> Run(int first, int count, int threads,
                                                       int maxBlock, int* eventsDone = nullptr) {
    ZqThreadedRun run(fRun);
    run.SetThreads(threads);
    run.SetMaxBlockSize(maxBlock);
    std::atomic<int> done{0};
    run.SetEventDone([&done] { ++done; });
    EventRecorder all;
    std::string error;
    const bool ok = run.Run(
        first, count, [] { return std::make_unique<EventRecorder>(); },
        [&all](std::unique_ptr<ZqRunObserver> block) {
          const auto& events = static_cast<EventRecorder&>(*block).fEvents;
          all.fEvents.insert(all.fEvents.end(), events.begin(), events.end());
        },
        error);
    EXPECT_TRUE(ok) << error;
    if (eventsDone != nullptr) {
      *eventsDone = done;
    }
    return all.fEvents;
  }

  OnePhotonModel fModel;
  ZqLayeredDetector fDetector;
  ZqUniformMagField fField;
  std::vector<std::unique_ptr<ZqVProcess>> fProcesses;
  ZqRunManager fRun;
};

} // namespace

TEST_F(ThreadedRunTest, WorkerInstancesAreOfTheMastersClassAndShareItsTables) {
  fRun.PrepareParticle(ZqElectron::Definition());
  for (const auto& master : fProcesses) {
    SCOPED_TRACE(master->GetProcessName());
    const std::unique_ptr<ZqVProcess> worker = master->CloneForWorker();
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(typeid(*worker), typeid(*master));
    EXPECT_EQ(worker->GetProcessName(), master->GetProcessName());
    EXPECT_EQ(worker->GetProcessSubType(), master->GetProcessSubType());
  }
  const auto& cerenkov = static_cast<const ZqCerenkov&>(*fProcesses[0]);
  const auto& scintillation = static_cast<const ZqScintillation&>(*fProcesses[1]);
  const auto& xtr = static_cast<const ZqRegularXTRadiator&>(*fProcesses[2]);
  const auto& forward = static_cast<const ZqForwardXrayTR&>(*fProcesses[3]);
  const auto cerenkovWorker = cerenkov.CloneForWorker();
  const auto scintillationWorker = scintillation.CloneForWorker();
  const auto xtrWorker = xtr.CloneForWorker();
  const auto forwardWorker = forward.CloneForWorker();
  EXPECT_EQ(static_cast<ZqCerenkov&>(*cerenkovWorker).GetPhysicsTable(),
            cerenkov.GetPhysicsTable());
  EXPECT_EQ(static_cast<ZqScintillation&>(*scintillationWorker).GetFastIntegralTable(),
            scintillation.GetFastIntegralTable());
  auto& xtrClone = static_cast<ZqRegularXTRadiator&>(*xtrWorker);
  ASSERT_NE(xtr.GetEnergyTable(), nullptr);
  EXPECT_EQ(xtrClone.GetEnergyTable(), xtr.GetEnergyTable());
  EXPECT_EQ(xtrClone.GetAngleTableBank(), xtr.GetAngleTableBank());
  // A worker's own table build is not a rebuild: the master's tables stay.
  xtrClone.BuildPhysicsTable(*ZqPositron::Definition());
  EXPECT_EQ(xtrClone.GetEnergyTable(), xtr.GetEnergyTable());
  EXPECT_EQ(static_cast<ZqForwardXrayTR&>(*forwardWorker).GetEnergyIntegralTable(),
            forward.GetEnergyIntegralTable());
}

TEST_F(ThreadedRunTest, ThreadsGiveTheEventsOfOneThreadInEventOrder) {
  constexpr int kEvents = 24;
  // Threads first, so that no worker starts from a master that ran events:
  // an instance's events must not depend on those it ran before. Blocks of two
  // events on four threads.
  int done = 0;
  const auto threaded = Run(0, kEvents, 4, 2, &done);
  EXPECT_EQ(done, kEvents);
  const auto one = Run(0, kEvents, 1, 1000);
  ASSERT_EQ(one.size(), static_cast<std::size_t>(kEvents));
  std::map<std::string, int> photons;
  for (int k = 0; k < kEvents; ++k) {
    EXPECT_EQ(one[static_cast<std::size_t>(k)].first, k);
    for (const Photon& photon : one[static_cast<std::size_t>(k)].second) {
      ++photons[std::get<0>(photon)];
    }
  }
  // Every process took part.
  for (const auto& process : fProcesses) {
    EXPECT_GT(photons[process->GetProcessName()], 0) << process->GetProcessName();
  }
  EXPECT_EQ(threaded, one);
  // Blocks of five on three threads, after the master ran all events.
  EXPECT_EQ(Run(0, kEvents, 3, 5), one);
  // A range starts where the whole run has those events.
  const auto tail = Run(10, 7, 2, 3);
  EXPECT_EQ(tail, decltype(one)(one.begin() + 10, one.begin() + 17));
}

// A class that adds to a process without cloning itself would lose what it
// adds as a copy of its base: it has no worker instance, and the run says so.
TEST_F(ThreadedRunTest, AProcessThatCannotCloneItselfStopsTheRunWithItsName) {
  class TaggedCerenkov : public ZqCerenkov {
  public:
    TaggedCerenkov() : ZqCerenkov("tagged") {}
  };
  TaggedCerenkov tagged;
  EXPECT_EQ(tagged.CloneForWorker(), nullptr);
  fRun.AddProcess(&tagged);
  ZqThreadedRun run(fRun);
  run.SetThreads(2);
  std::string error;
  int delivered = 0;
  EXPECT_FALSE(run.Run(
      0, 4, [] { return std::make_unique<EventRecorder>(); },
      [&delivered](std::unique_ptr<ZqRunObserver>) { ++delivered; }, error));
  EXPECT_NE(error.find("\"tagged\""), std::string::npos) << error;
  EXPECT_EQ(delivered, 0);
}

TEST(ThreadedRunSeedTest, SeveralThreadsNeedASeed) {
  ZqRunManager unseeded;
  ZqThreadedRun run(unseeded);
  run.SetThreads(2);
  std::string error;
  EXPECT_FALSE(run.Run(
      0, 4, [] { return std::make_unique<EventRecorder>(); }, [](std::unique_ptr<ZqRunObserver>) {},
      error));
  EXPECT_NE(error.find("needs a seed"), std::string::npos) << error;
}
