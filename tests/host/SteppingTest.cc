// The stand-in host's stepping loop and run loop, driven by small test
// processes through layered set-ups.
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/UniformMagField.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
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

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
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
