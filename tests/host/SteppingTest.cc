// The stand-in host's stepping loop and run loop, driven by small test
// processes through layered set-ups.
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/UniformMagField.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/optical/Scintillation.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

using CLHEP::Hep3Vector;

namespace {

// A process with a fixed proposed length and force condition; its DoIt runs
// an optional action on its particle change.
class FixedProcess : public ZqVDiscreteProcess {
public:
  using Action = std::function<void(const ZqTrack&, ZqParticleChange&)>;
  FixedProcess(const ZqString& name, ZqForceCondition condition, double length,
               Action action = nullptr)
      : ZqVDiscreteProcess(name), fCondition(condition), fLength(length),
        fAction(std::move(action)) {
    fpParticleChange = &fChange;
  }
  double PostStepGetPhysicalInteractionLength(const ZqTrack&, double,
                                              ZqForceCondition* condition) override {
    *condition = fCondition;
    return fLength;
  }
  double GetMeanFreePath(const ZqTrack&, double, ZqForceCondition*) override { return DBL_MAX; }
  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep&) override {
    ++fCalls;
    fChange.Initialize(track);
    if (fAction) {
      fAction(track, fChange);
    }
    return &fChange;
  }
  int fCalls = 0;

private:
  ZqForceCondition fCondition;
  double fLength;
  Action fAction;
  ZqParticleChange fChange;
};

// A NotForced process of a fixed mean free path that kills the track.
class AbsorberProcess : public ZqVDiscreteProcess {
public:
  explicit AbsorberProcess(double meanFreePath)
      : ZqVDiscreteProcess("absorber"), fMeanFreePath(meanFreePath) {
    fpParticleChange = &fChange;
  }
  double GetMeanFreePath(const ZqTrack&, double, ZqForceCondition*) override {
    return fMeanFreePath;
  }
  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override {
    fChange.Initialize(track);
    fChange.ProposeTrackStatus(fStopAndKill);
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }

private:
  double fMeanFreePath;
  ZqParticleChange fChange;
};

struct StepRecord {
  int trackID;
  int stepNumber;
  double length;
  ZqStepStatus status;
  const ZqVPhysicalVolume* preVolume;
  const ZqVPhysicalVolume* postVolume;
  Hep3Vector post;
  double postEnergy;
  bool normalValid;
  Hep3Vector normal;
};

class RecordingObserver : public ZqRunObserver {
public:
  void UserSteppingAction(const ZqTrack& track, const ZqStep& step) override {
    bool valid = false;
    const Hep3Vector normal =
        ZqTransportationManager::GetTransportationManager()
            ->GetNavigatorForTracking()
            ->GetGlobalExitNormal(step.GetPostStepPoint()->GetPosition(), &valid);
    fSteps.push_back(
        {track.GetTrackID(), track.GetCurrentStepNumber(), step.GetStepLength(),
         step.GetPostStepPoint()->GetStepStatus(), step.GetPreStepPoint()->GetPhysicalVolume(),
         step.GetPostStepPoint()->GetPhysicalVolume(), step.GetPostStepPoint()->GetPosition(),
         step.GetPostStepPoint()->GetKineticEnergy(), valid, normal});
  }
  void RecordSecondary(const ZqRecordedSecondary& secondary) override {
    fSecondaries.push_back(secondary);
  }
  std::vector<StepRecord> fSteps;
  std::vector<ZqRecordedSecondary> fSecondaries;
};

const ZqMaterial* Water() {
  return ZqMaterial::BuildNist("Water, Liquid");
}

// World from z = -200 to 200 mm; slabs at [0, 10], [10, 30], [30, 60].
class SteppingSlabTest : public ::testing::Test {
protected:
  SteppingSlabTest() : fDetector(Water(), 500, 500, 200) {
    fSlabs[0] = fDetector.AddLayer("Slab1", Water(), 10, 100, 100);
    fSlabs[1] = fDetector.AddLayer("Slab2", Water(), 20, 100, 100);
    fSlabs[2] = fDetector.AddLayer("Slab3", Water(), 30, 100, 100);
    fRun.SetWorldVolume(fDetector.GetWorldVolume());
    fRun.SetObserver(&fObserver);
    fRun.SetSeed(20240607);
    ZqParticleGun& gun = fRun.GetParticleGun();
    gun.particle = ZqNeutron::Definition();
    gun.kineticEnergy = 1.0;
    gun.position = Hep3Vector(0, 0, -100);
    gun.direction = Hep3Vector(0, 0, 1);
  }
  const ZqVPhysicalVolume* Slab(int i) const { return fDetector.GetPhysicalVolume(fSlabs[i]); }

  ZqLayeredDetector fDetector;
  ZqLogicalVolume* fSlabs[3];
  ZqRunManager fRun;
  RecordingObserver fObserver;
};

} // namespace

TEST_F(SteppingSlabTest, StraightTrackVisitsSlabsInOrderWithBoundaryStatus) {
  fRun.BeamOn(1);
  const ZqVPhysicalVolume* world = fDetector.GetWorldVolume();
  struct Expected {
    double length;
    const ZqVPhysicalVolume* pre;
    const ZqVPhysicalVolume* post;
    ZqStepStatus status;
  };
  const Expected expected[] = {{100, world, Slab(0), fGeomBoundary},
                               {10, Slab(0), Slab(1), fGeomBoundary},
                               {20, Slab(1), Slab(2), fGeomBoundary},
                               {30, Slab(2), world, fGeomBoundary},
                               {140, world, nullptr, fWorldBoundary}};
  ASSERT_EQ(fObserver.fSteps.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const StepRecord& s = fObserver.fSteps[i];
    EXPECT_NEAR(s.length, expected[i].length, 1e-9) << i;
    EXPECT_EQ(s.preVolume, expected[i].pre) << i;
    EXPECT_EQ(s.postVolume, expected[i].post) << i;
    EXPECT_EQ(s.status, expected[i].status) << i;
    EXPECT_TRUE(s.normalValid) << i;
    EXPECT_NEAR((s.normal - Hep3Vector(0, 0, 1)).mag(), 0.0, 1e-12) << i;
  }
}

// Forced processes act after every step without limiting it; a
// StronglyForced one acts after every step and limits it; NotForced acts only
// when it wins.
TEST_F(SteppingSlabTest, ForceConditionsDecideWhichDoItsRun) {
  FixedProcess forced("forced", Forced, 1.0);             // would win if it competed
  FixedProcess strongly("strongly", StronglyForced, 7.0); // 7 mm steps
  FixedProcess loser("loser", NotForced, 8.0);            // never shortest
  fRun.AddProcess(&forced);
  fRun.AddProcess(&strongly);
  fRun.AddProcess(&loser);
  fRun.BeamOn(1);
  const int steps = static_cast<int>(fObserver.fSteps.size());
  EXPECT_EQ(forced.fCalls, steps);
  EXPECT_EQ(strongly.fCalls, steps);
  EXPECT_EQ(loser.fCalls, 0);
  for (const StepRecord& s : fObserver.fSteps) {
    EXPECT_LE(s.length, 7.0 + 1e-9);
    EXPECT_TRUE(s.status == fPostStepDoItProc || s.status == fGeomBoundary ||
                s.status == fWorldBoundary);
  }
  // 300 mm in steps of at most 7 mm, cut at the four boundaries.
  EXPECT_GE(steps, 300 / 7);
}

// Interaction points of a NotForced process of mean free path 40 mm follow an
// exponential law although boundaries every 10 to 30 mm cut the steps.
TEST_F(SteppingSlabTest, NotForcedProcessActsAfterExponentialPath) {
  AbsorberProcess absorber(40.0);
  fRun.AddProcess(&absorber);
  fRun.GetParticleGun().position = Hep3Vector(0, 0, -199); // 399 mm of path in the world
  constexpr int kEvents = 4000;
  fRun.BeamOn(kEvents);
  double sum = 0.0;
  int absorbed = 0;
  int beyondTwo = 0;
  for (const StepRecord& s : fObserver.fSteps) {
    if (s.status == fPostStepDoItProc) {
      const double path = s.post.z() + 199.0;
      sum += path;
      ++absorbed;
      beyondTwo += path > 80.0 ? 1 : 0;
    }
  }
  // Escaping beyond 399 mm (e^-10) is negligible at this sample size.
  ASSERT_GT(absorbed, kEvents - 5);
  const double mean = sum / absorbed;
  EXPECT_NEAR(mean, 40.0, 5.0 * 40.0 / std::sqrt(absorbed));
  const double p = std::exp(-2.0);
  EXPECT_NEAR(beyondTwo / double(absorbed), p, 5.0 * std::sqrt(p * (1 - p) / absorbed));
}

// A process that makes two neutrons at the first step of the primary and
// suspends it: both secondaries are tracked (last made first) before the
// primary resumes; photons are recorded, never tracked.
TEST_F(SteppingSlabTest, SuspendedParentResumesAfterItsSecondaries) {
  FixedProcess maker("maker", Forced, DBL_MAX, [](const ZqTrack& track, ZqParticleChange& change) {
    if (track.GetTrackID() != 1 || track.GetCurrentStepNumber() != 1) {
      return;
    }
    change.SetNumberOfSecondaries(3);
    change.AddSecondary(new ZqDynamicParticle(ZqNeutron::Definition(), Hep3Vector(1, 0, 0), 1.0));
    change.AddSecondary(new ZqDynamicParticle(ZqNeutron::Definition(), Hep3Vector(0, 1, 0), 1.0));
    auto* photon = new ZqDynamicParticle(ZqOpticalPhoton::Definition(), Hep3Vector(0, 0, 1), 3e-6);
    photon->SetPolarization(1, 0, 0);
    change.AddSecondary(photon);
    change.ProposeTrackStatus(fSuspend);
  });
  fRun.AddProcess(&maker);
  fRun.BeamOn(1);
  std::vector<int> order; // track IDs in the order their steps were made
  for (const StepRecord& s : fObserver.fSteps) {
    if (order.empty() || order.back() != s.trackID) {
      order.push_back(s.trackID);
    }
  }
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 1}));
  EXPECT_EQ(fObserver.fSteps.front().stepNumber, 1);
  EXPECT_EQ(fObserver.fSteps.back().trackID, 1);
  EXPECT_EQ(fObserver.fSteps.back().status, fWorldBoundary);

  ASSERT_EQ(fObserver.fSecondaries.size(), 1u);
  const ZqRecordedSecondary& photon = fObserver.fSecondaries.front();
  EXPECT_EQ(photon.particle, ZqOpticalPhoton::Definition());
  EXPECT_EQ(photon.creatorProcess, &maker);
  EXPECT_EQ(photon.creatorIndex, 0);
  EXPECT_EQ(photon.CreatorName(), "maker");
  EXPECT_EQ(photon.parentID, 1);
  EXPECT_NEAR((photon.position - Hep3Vector(0, 0, 0)).mag(), 0.0, 1e-9); // end of step 1
  EXPECT_NEAR((photon.parentStepDirection - Hep3Vector(0, 0, 1)).mag(), 0.0, 1e-12);
  EXPECT_NEAR(photon.parentPreStepBeta,
              ZqDynamicParticle(ZqNeutron::Definition(), {0, 0, 1}, 1.0).GetBeta(), 1e-12);
  EXPECT_EQ(photon.polarization, Hep3Vector(1, 0, 0));
}

// A charged particle in a uniform field moves on a circle of radius
// R[m] = p[GeV] / (0.299792458 B[T]), curving as F = q v x B demands.
// Photons of two processes on steps of changing direction: each carries the
// unit chord of its own step and its process by pointer and by the index of
// the order the processes were added in.
TEST_F(SteppingSlabTest, RecordedPhotonsCarryTheirStepAndTheirProcess) {
  const auto emit = [](const ZqTrack& track, ZqParticleChange& change) {
    if (track.GetTrackID() != 1) {
      return;
    }
    const double turn = 0.2 * std::min(track.GetCurrentStepNumber(), 6); // then out
    change.ProposeMomentumDirection(std::sin(turn), 0.0, std::cos(turn));
    change.SetNumberOfSecondaries(1);
    change.AddSecondary(
        new ZqDynamicParticle(ZqOpticalPhoton::Definition(), Hep3Vector(0, 1, 0), 3e-6));
  };
  FixedProcess first("first", Forced, DBL_MAX, emit);
  FixedProcess second("second", NotForced, 7.0, emit); // also limits the steps
  fRun.AddProcess(&first);
  fRun.AddProcess(&second);
  fRun.BeamOn(1);

  std::vector<Hep3Vector> chords; // of the primary's steps, in order
  Hep3Vector start = fRun.GetParticleGun().position;
  for (const StepRecord& s : fObserver.fSteps) {
    chords.push_back((s.post - start).unit());
    start = s.post;
  }
  ASSERT_GT(chords.size(), 5u);
  // "first" acts on every step, "second" on those it limits, after "first".
  std::size_t step = 0;
  int fromSecond = 0;
  for (std::size_t i = 0; i < fObserver.fSecondaries.size(); ++i) {
    const ZqRecordedSecondary& photon = fObserver.fSecondaries[i];
    if (i > 0 && photon.creatorProcess == &first) {
      ++step;
    }
    ASSERT_LT(step, chords.size());
    EXPECT_NEAR((photon.parentStepDirection - chords[step]).mag(), 0.0, 1e-12) << i;
    EXPECT_EQ(photon.creatorIndex, photon.creatorProcess == &first ? 0 : 1);
    EXPECT_EQ(photon.CreatorName(), photon.creatorProcess == &first ? "first" : "second");
    fromSecond += photon.creatorProcess == &second ? 1 : 0;
  }
  EXPECT_EQ(step + 1, chords.size());
  EXPECT_GT(fromSecond, 0);
}

TEST(SteppingTest, ChargedParticleInUniformFieldFollowsCircle) {
  const ZqMaterial* water = Water();
  ZqLayeredDetector detector(water, 4000, 4000, 600);
  detector.AddLayer("Slab", water, 50, 3900, 3900);       // a boundary the helix crosses
  ZqUniformMagField field(Hep3Vector(0, 0, 1.0 * 0.001)); // 1 tesla along z
  ZqTransportationManager::GetTransportationManager()->SetWorldField(&field);
  ZqRunManager run;
  RecordingObserver observer;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.SetObserver(&observer);
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = ZqChargedBlipon::Definition(); // charged, massless, loses nothing
  gun.kineticEnergy = 1000.0;                   // MeV, = p
  gun.direction = Hep3Vector(1, 0, 0.05).unit();
  run.BeamOn(1);
  ZqTransportationManager::GetTransportationManager()->SetWorldField(nullptr);

  const double pPerp = 1000.0 * gun.direction.perp();
  const double radius = pPerp / (0.299792458 * 1.0); // mm
  const Hep3Vector centre(0, -radius, 0);            // v x B = x x z = -y for q > 0
  ASSERT_GT(observer.fSteps.size(), 100u);
  double maxDeviation = 0.0;
  bool crossedSlab = false;
  for (const StepRecord& s : observer.fSteps) {
    maxDeviation = std::max(maxDeviation, std::abs((s.post - centre).perp() - radius));
    crossedSlab = crossedSlab || (s.status == fGeomBoundary);
  }
  EXPECT_LT(maxDeviation, 0.02); // the sagitta bound, 0.01 mm, plus chord effects
  EXPECT_TRUE(crossedSlab);
  // The z motion is uniform: z / path = the direction's z component.
  double path = 0.0;
  for (const StepRecord& s : observer.fSteps) {
    path += s.length;
  }
  EXPECT_NEAR(observer.fSteps.back().post.z() / path, gun.direction.z(), 1e-6);
}

// Particles too stiff for a 1 tesla field to bend them in a metre (the radius
// is p / (0.3 B) m) fly straight to the world's edge in a few steps, up to the
// top of the double range; a field that is not finite kills the track at once
// with one warning.
TEST(SteppingTest, StiffParticlesInAFieldFlyStraightAndAnInfiniteFieldKills) {
  RecordingExceptionHandler handler;
  const ZqMaterial* water = Water();
  ZqLayeredDetector detector(water, 1000, 1000, 1000);
  struct Case {
    double kineticEnergy; // MeV
    double fieldTesla;
    std::size_t steps; // 0: killed before its first step
  } cases[] = {{1e100, 1.0, 1},   {1e154, 1.0, 1},      {1e200, 1.0, 1},     {1e300, 1.0, 1},
               {DBL_MAX, 1.0, 1}, {1e300, HUGE_VAL, 0}, {1e10, -HUGE_VAL, 0}};
  for (const Case& c : cases) {
    ZqUniformMagField field(Hep3Vector(0, c.fieldTesla * 0.001, 0));
    ZqTransportationManager::GetTransportationManager()->SetWorldField(&field);
    ZqRunManager run;
    RecordingObserver observer;
    run.SetWorldVolume(detector.GetWorldVolume());
    run.SetObserver(&observer);
    run.GetSteppingManager().SetMaxStepsPerTrack(1000);
    ZqParticleGun& gun = run.GetParticleGun();
    gun.particle = ZqChargedBlipon::Definition(); // charged, loses nothing: one straight step
    gun.kineticEnergy = c.kineticEnergy;
    gun.direction = Hep3Vector(0, 0, 1);
    run.BeamOn(1);
    ZqTransportationManager::GetTransportationManager()->SetWorldField(nullptr);
    ASSERT_EQ(observer.fSteps.size(), c.steps) << c.kineticEnergy << " " << c.fieldTesla;
    if (c.steps > 0) {
      const StepRecord& last = observer.fSteps.back();
      EXPECT_EQ(last.status, fWorldBoundary) << c.kineticEnergy;
      EXPECT_NEAR(last.post.z(), 1000.0, 1e-9) << c.kineticEnergy;
      EXPECT_NEAR(last.post.x(), 0.0, 1e-9) << c.kineticEnergy;
      EXPECT_NEAR(last.length, 1000.0, 1e-9) << c.kineticEnergy;
    }
  }
  EXPECT_EQ(handler.Count("Stepping01"), 0);
  EXPECT_EQ(handler.Count("Stepping02"), 2); // once per stepping manager
}

// A muon's deposit over a step is its stopping power times the length, also
// where that is far below the rounding of its kinetic energy (above about
// 1e16 MeV), so that scintillation still sees it.
TEST(SteppingTest, DepositStaysTheStoppingPowerTimesTheLengthAtAnyEnergy) {
  const ZqMaterial* water = Water();
  ZqLayeredDetector detector(water, 100, 100, 100);
  const ZqMaterialCutsCouple* couple = detector.GetWorldLogical()->GetMaterialCutsCouple();
  class Deposits : public ZqRunObserver {
  public:
    void UserSteppingAction(const ZqTrack&, const ZqStep& step) override {
      deposit += step.GetTotalEnergyDeposit();
      length += step.GetStepLength();
    }
    double deposit = 0.0, length = 0.0;
  };
  for (const double t : {1e5, 1e20, 1e300}) {
    ZqRunManager run;
    Deposits observer;
    run.SetWorldVolume(detector.GetWorldVolume());
    run.SetObserver(&observer);
    ZqParticleGun& gun = run.GetParticleGun();
    gun.particle = ZqMuonMinus::Definition();
    gun.kineticEnergy = t;
    gun.direction = Hep3Vector(0, 0, 1);
    run.BeamOn(1);
    const double dedx =
        ZqLossTableManager::Instance()->GetDEDX(ZqMuonMinus::Definition(), t, couple);
    ASSERT_GT(dedx, 0.0);
    EXPECT_NEAR(observer.length, 100.0, 1e-9) << t;
    EXPECT_NEAR(observer.deposit, dedx * 100.0, 1e-3 * dedx * 100.0) << t;
  }
}

// A 100 MeV proton in water stops near its CSDA range, 77.18 mm (published
// proton stopping-power tables: 7.718 g/cm2), and the steps consume the range.
TEST(SteppingTest, ProtonStopsNearItsCsdaRange) {
  const ZqMaterial* water = Water();
  ZqLayeredDetector detector(water, 500, 500, 500);
  ZqRunManager run;
  RecordingObserver observer;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.SetObserver(&observer);
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = ZqProton::Definition();
  gun.kineticEnergy = 100.0;
  run.BeamOn(1);
  double path = 0.0;
  for (const StepRecord& s : observer.fSteps) {
    path += s.length;
    EXPECT_LE(s.length, 0.2 * 77.18 * 1.05 + 1e-9); // at most ~20 % of the range per step
  }
  ASSERT_FALSE(observer.fSteps.empty());
  EXPECT_EQ(observer.fSteps.back().status, fAtRestDoItProc);
  EXPECT_EQ(observer.fSteps.back().postEnergy, 0.0);
  EXPECT_NEAR(path, 77.18, 0.03 * 77.18);
  const double tableRange = ZqLossTableManager::Instance()->GetRange(
      ZqProton::Definition(), 100.0, detector.GetWorldLogical()->GetMaterialCutsCouple());
  EXPECT_NEAR(path, tableRange, 1e-3 * tableRange);
}

TEST(SteppingTest, RunawayTrackIsKilledWithWarning) {
  RecordingExceptionHandler handler;
  const ZqMaterial* water = Water();
  ZqLayeredDetector detector(water, 500, 500, 500);
  FixedProcess tiny("tiny", StronglyForced, 1e-3);
  ZqRunManager run;
  RecordingObserver observer;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.SetObserver(&observer);
  run.AddProcess(&tiny);
  run.GetSteppingManager().SetMaxStepsPerTrack(50);
  run.GetParticleGun().particle = ZqNeutron::Definition();
  run.GetParticleGun().kineticEnergy = 1.0;
  run.BeamOn(1);
  EXPECT_EQ(observer.fSteps.size(), 50u);
  EXPECT_EQ(handler.Count("Stepping01"), 1);
}

namespace {

// Per event: the steps' deposits (the continuous loss the step gives to the
// medium), the read-out layers' ionisation and the photons recorded.
class EnergyObserver : public ZqRunObserver {
public:
  void BeginEvent(int) override { fEvents.push_back({}); }
  void UserSteppingAction(const ZqTrack&, const ZqStep& step) override {
    fEvents.back().deposit += step.GetTotalEnergyDeposit();
  }
  void RecordSecondary(const ZqRecordedSecondary&) override { ++fEvents.back().photons; }
  void RecordSignals(const ZqDetectorSignals& signals) override {
    for (const ZqDetectorSignals::Sensitive& layer : signals.GetSensitive()) {
      fEvents.back().layers.push_back(layer.ionisation);
    }
  }
  struct Event {
    double deposit = 0.0;
    long photons = 0;
    std::vector<double> layers; // MeV, per sensitive layer
  };
  double Mean(const std::function<double(const Event&)>& value) const {
    double sum = 0.0;
    for (const Event& event : fEvents) {
      sum += value(event);
    }
    return sum / static_cast<double>(fEvents.size());
  }
  std::vector<Event> fEvents;
};

// A run of a particle gun along +z from the world's edge through the layers
// of `detector`, each layer read out (Landau straggling, the delta electrons
// whose range exceeds `thickness` left out).
void Shoot(ZqLayeredDetector& detector, const std::vector<ZqLogicalVolume*>& layers,
           double thickness, const ZqParticleDefinition* particle, double energy, int events,
           EnergyObserver& observer, const std::vector<ZqVProcess*>& processes = {}) {
  ZqRunManager run;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.SetObserver(&observer);
  run.SetSeed(2024);
  ZqLayerResponse::Settings response;
  response.thickness = thickness;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    run.AddSensitiveLayer("layer" + std::to_string(i), layers[i], response);
  }
  for (ZqVProcess* process : processes) {
    run.AddProcess(process);
  }
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = particle;
  gun.kineticEnergy = energy;
  gun.position = Hep3Vector(0, 0, detector.GetNextLayerZ() - 1.0e4);
  gun.direction = Hep3Vector(0, 0, 1);
  run.BeamOn(events);
}

const ZqMaterial* Vacuum() {
  const char* name = "SteppingTest vacuum";
  ZqMaterial* vacuum = ZqMaterial::GetMaterial(name, false);
  return vacuum != nullptr
             ? vacuum
             : ZqMaterial::BuildElementary(name, "H", 1e-25 * CLHEP::g / CLHEP::cm3, kStateGas);
}

// The collision stopping power of electrons (MeV cm2/g) by the ICRU Report 37
// formula (chapter 2; the one NIST's ESTAR evaluates) for BGO: I = 534.1 eV,
// <Z/A> = 0.42065, density 7.13 g/cm3 (NIST ESTAR composition table), with the
// density effect in its high-energy form delta = 2 ln(hbar omega_p / I) +
// 2 ln(beta gamma) - 1, hbar omega_p = 28.816 sqrt(rho <Z/A>) eV.
double BgoCollisionStoppingPower(double T) {
  const double me = 0.51099895;
  const double zOverA = 0.42065;
  const double I = 534.1e-6;
  const double plasma = 28.816e-6 * std::sqrt(7.13 * zOverA);
  const double tau = T / me;
  const double bg2 = tau * (tau + 2.0);
  const double b2 = bg2 / ((tau + 1.0) * (tau + 1.0));
  const double f =
      1.0 - b2 +
      (tau * tau / 8.0 - (2.0 * tau + 1.0) * std::log(2.0)) / ((tau + 1.0) * (tau + 1.0));
  const double delta = std::max(0.0, 2.0 * std::log(plasma / I) + std::log(bg2) - 1.0);
  return 0.1535375 * zOverA / b2 *
         (std::log(tau * tau * (tau + 2.0) / (2.0 * (I / me) * (I / me))) + f - delta);
}

} // namespace

// Electrons of 100 and 1000 MeV through 1 cm of BGO: a step deposits the
// collision part of its loss only, while the electron loses the whole loss;
// the scintillation light follows the deposit, and so does the read-out layer
// but for the delta electrons that leave it. The
// reference integrates the ICRU-37 collision stopping power over the path on
// which the energy falls as E0 exp(-x / X0), X0 = 7.97 g/cm2 (PDG, Atomic and
// Nuclear Properties of Materials, "Bismuth germanate (BGO)"). The total loss
// would deposit 59 and 587 MeV.
TEST(SteppingTest, ElectronsDepositTheirCollisionLossNotTheirBremsstrahlung) {
  ZqMaterial* bgo = ZqMaterial::BuildNist("Bismuth Germanium oxide");
  auto* properties = new ZqMaterialPropertiesTable();
  properties->AddProperty("FASTCOMPONENT", {2.5e-6, 3.0e-6}, {1.0, 1.0});
  properties->AddConstProperty("SCINTILLATIONYIELD", 8200.0);
  properties->AddConstProperty("RESOLUTIONSCALE", 1.0);
  properties->AddConstProperty("FASTTIMECONSTANT", 300.0);
  bgo->SetMaterialPropertiesTable(properties);
  ZqScintillation scintillation;
  scintillation.SetVerboseLevel(0);
  scintillation.SetYieldFactor(0.01); // 82 photons per MeV: few photon tracks
  const double length = 10.0;         // mm
  const double x0 = 79.7 / 7.13;      // mm
  for (const double energy : {100.0, 1000.0}) {
    SCOPED_TRACE(energy);
    ZqLayeredDetector detector(Vacuum(), 100, 100, 2.0e4, -length / 2);
    ZqLogicalVolume* slab = detector.AddLayer("BGO", bgo, length, 100, 100);
    EnergyObserver observer;
    Shoot(detector, {slab}, length, ZqElectron::Definition(), energy, 400, observer,
          {&scintillation});
    double reference = 0.0; // MeV, midpoint rule over 1000 pieces
    for (int i = 0; i < 1000; ++i) {
      const double x = (i + 0.5) * length / 1000;
      reference += BgoCollisionStoppingPower(energy * std::exp(-x / x0)) * 0.713 * length / 1000;
    }
    const double deposit = observer.Mean([](const auto& e) { return e.deposit; });
    EXPECT_NEAR(deposit, reference, 0.1 * reference);
    // The read-out layer keeps the collision loss but for the delta electrons
    // whose range exceeds the 1 cm (above about 12 MeV): some 15 % at 1 GeV.
    const double layer = observer.Mean([](const auto& e) { return e.layers.at(0); });
    EXPECT_GT(layer, 0.8 * deposit);
    EXPECT_LT(layer, 1.05 * deposit);
    EXPECT_NEAR(observer.Mean([](const auto& e) { return double(e.photons); }), 82.0 * deposit,
                0.02 * 82.0 * deposit);
  }
}

// A particle that stops in a read-out layer deposits its kinetic energy less
// what it radiated, whatever the steps (each step's deposit is centred on its
// collision loss): protons of 10 and 100 MeV and electrons of 1 MeV (0.3 %
// radiated; NIST ESTAR gives a radiation yield of 0.37 % for water) stopping
// in 150 mm of water, within 1 %.
TEST(SteppingTest, StoppingParticlesDepositTheirKineticEnergy) {
  struct Case {
    const ZqParticleDefinition* particle;
    double energy; // MeV
    int events;
  };
  for (const Case& c :
       {Case{ZqProton::Definition(), 10.0, 100}, Case{ZqProton::Definition(), 100.0, 100},
        Case{ZqElectron::Definition(), 1.0, 4000}}) {
    SCOPED_TRACE(c.particle->GetParticleName() + " " + std::to_string(c.energy));
    ZqLayeredDetector detector(Vacuum(), 100, 100, 2.0e4, -75.0);
    ZqLogicalVolume* water = detector.AddLayer("water", Water(), 150.0, 100, 100);
    EnergyObserver observer;
    Shoot(detector, {water}, 150.0, c.particle, c.energy, c.events, observer);
    EXPECT_NEAR(observer.Mean([](const auto& e) { return e.layers.at(0); }), c.energy,
                0.01 * c.energy);
  }
}

// The depth-deposit curve of 100 MeV protons in water read out in 1 mm layers
// against the Bragg-Kleeman rule R = a T^p through the published CSDA ranges
// of 10 and 100 MeV (NIST PSTAR: 0.1230 and 7.718 g/cm2, so p = 1.7976): the
// deposit from depth x1 to x2 is T(x1) - T(x2) with T(x) = ((R(100 MeV) - x) /
// a)^(1/p), within 3 % over 5 mm at a time up to 75 mm (the rule no longer
// holds in the last 2 mm before the range). The deposit ends in the layer of
// the CSDA range, the peak in that layer or the one before it, and the whole
// deposit is the proton's energy.
TEST(SteppingTest, BraggCurveOfProtonsFollowsTheirCsdaRange) {
  const double range = 77.18; // mm
  const double p = std::log(7.718 / 0.1230) / std::log(10.0);
  const double a = range / std::pow(100.0, p);
  const auto energyAt = [&](double x) { return std::pow((range - x) / a, 1.0 / p); };
  ZqLayeredDetector detector(Vacuum(), 100, 100, 2.0e4, 0.0);
  std::vector<ZqLogicalVolume*> layers;
  for (int i = 0; i < 100; ++i) {
    layers.push_back(detector.AddLayer("slice" + std::to_string(i), Water(), 1.0, 100, 100));
  }
  EnergyObserver observer;
  Shoot(detector, layers, 1.0, ZqProton::Definition(), 100.0, 400, observer);
  std::vector<double> deposits(layers.size(), 0.0);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    deposits[i] = observer.Mean([i](const auto& e) { return e.layers.at(i); });
  }
  for (int x = 0; x < 75; x += 5) {
    const double deposit = std::accumulate(deposits.begin() + x, deposits.begin() + x + 5, 0.0);
    const double expected = energyAt(x) - energyAt(x + 5);
    EXPECT_NEAR(deposit, expected, 0.03 * expected) << "from " << x << " mm";
  }
  const auto peak = std::max_element(deposits.begin(), deposits.end()) - deposits.begin();
  const auto beyond = std::find(deposits.begin() + peak, deposits.end(), 0.0) - deposits.begin();
  EXPECT_EQ(beyond, static_cast<long>(range) + 1); // the layer [77, 78) mm is the last
  EXPECT_GE(peak, beyond - 2);
  EXPECT_NEAR(std::accumulate(deposits.begin(), deposits.end(), 0.0), 100.0, 1.0);
}

// Birks light of a 5 MeV proton stopping in plastic (kB = 0.126 mm/MeV) does
// not depend on the layering, because the steps resolve the end of the range:
// one 100 mm layer, 40 um slices and 0.1 mm slices give the light of Birks'
// law integrated over the slowing down, S integral of dT / (1 + kB dT/dx)
// (here by the trapezoid rule in ln T over the loss tables' stopping power),
// within 1 %. A final range of 1 mm (one step from 0.34 mm of range on, the
// saturation taken at the mean stopping power of that step) misses it by 6 %.
TEST(SteppingTest, BirksLightOfAStoppingProtonDoesNotDependOnTheLayering) {
  const double kB = 0.126;
  const double yield = 1000.0; // per MeV
  ZqMaterial* plastic = ZqMaterial::BuildNist("Plastic Scintillator (Vinyltoluene based)");
  auto* properties = new ZqMaterialPropertiesTable();
  properties->AddProperty("FASTCOMPONENT", {2.6e-6, 3.3e-6}, {1.0, 1.0});
  properties->AddConstProperty("SCINTILLATIONYIELD", yield);
  properties->AddConstProperty("RESOLUTIONSCALE", 1.0);
  properties->AddConstProperty("FASTTIMECONSTANT", 2.1);
  plastic->SetMaterialPropertiesTable(properties);
  ZqEmSaturation birks;
  birks.SetBirksConstant(plastic, kB);
  ZqScintillation scintillation;
  scintillation.SetVerboseLevel(0);
  scintillation.SetSaturationModel(&birks);

  const ZqParticleDefinition* proton = ZqProton::Definition();
  const double energy = 5.0;
  double reference = 0.0;
  {
    const ZqMaterialCutsCouple* couple =
        ZqLayeredDetector(plastic, 1, 1, 1).GetWorldLogical()->GetMaterialCutsCouple();
    const int n = 20000;
    const double low = std::log(1e-6), h = (std::log(energy) - low) / n;
    for (int i = 0; i <= n; ++i) {
      const double t = std::exp(low + i * h);
      const double dedx = ZqLossTableManager::Instance()->GetDEDX(proton, t, couple);
      reference += (i == 0 || i == n ? 0.5 : 1.0) * h * t / (1.0 + kB * dedx);
    }
    reference *= yield;
  }
  struct Layering {
    double slice;      // mm, the slices of the first mm
    double finalRange; // mm
    bool withinOnePercent;
  };
  for (const Layering& l : {Layering{0.0, 0.01, true}, Layering{0.04, 0.01, true},
                            Layering{0.1, 0.01, true}, Layering{0.0, 1.0, false}}) {
    SCOPED_TRACE("slices of " + std::to_string(l.slice) + " mm, final range " +
                 std::to_string(l.finalRange) + " mm");
    ZqLayeredDetector detector(Vacuum(), 100, 100, 2.0e4, 0.0);
    const int slices = l.slice > 0.0 ? static_cast<int>(std::lround(1.0 / l.slice)) : 0;
    for (int i = 0; i < slices; ++i) {
      detector.AddLayer("slice" + std::to_string(i), plastic, l.slice, 100, 100);
    }
    detector.AddLayer("rest", plastic, 100.0 - slices * l.slice, 100, 100);
    EnergyObserver observer;
    ZqRunManager run;
    run.SetWorldVolume(detector.GetWorldVolume());
    run.SetObserver(&observer);
    run.SetSeed(5);
    run.AddProcess(&scintillation);
    run.GetSteppingManager().SetRangeStepLimit(ZqSteppingManager::kDefaultRangeFraction,
                                               l.finalRange);
    ZqParticleGun& gun = run.GetParticleGun();
    gun.particle = proton;
    gun.kineticEnergy = energy;
    gun.position = Hep3Vector(0, 0, -1.0);
    gun.direction = Hep3Vector(0, 0, 1);
    run.BeamOn(100);
    const double light = observer.Mean([](const auto& e) { return double(e.photons); });
    EXPECT_EQ(std::abs(light - reference) < 0.01 * reference, l.withinOnePercent)
        << light << " photons, Birks' law gives " << reference;
  }
}
