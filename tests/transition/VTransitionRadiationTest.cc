// Tests of transition radiation through a pluggable model: the record of
// segments (materials, lengths, normals) a process collects in a region and
// hands to the model, and when a collection starts and ends.
#include "zqxrays/transition/VTransitionRadiation.hh"
#include "support/ChargedParticle.hh"
#include "support/NonFiniteFaults.hh"
#include "support/RadiatorMedia.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/Region.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"
#include "zqxrays/transition/VTRModel.hh"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

namespace {
// Keeps a copy of every record it is handed.
class RecordingModel : public ZqVTRModel {
public:
  struct Record {
    std::vector<const ZqMaterial*> materials;
    std::vector<double> lengths;
    std::vector<CLHEP::Hep3Vector> normals;
    CLHEP::Hep3Vector start;
    double energy;
  };
  void ProduceFromSegments(ZqParticleChange& change,
                           const std::vector<const ZqMaterial*>& materials,
                           const std::vector<double>& lengths,
                           const std::vector<CLHEP::Hep3Vector>& normals,
                           const CLHEP::Hep3Vector& startPosition, const ZqTrack&) override {
    fRecords.push_back({materials, lengths, normals, startPosition, change.GetEnergy()});
  }
  void DescribeModel() const override { Zqcout << "RecordingModel"; }
  std::vector<Record> fRecords;
};

class SegmentProbe : public ZqVTransitionRadiation {
public:
  using ZqVTransitionRadiation::ZqVTransitionRadiation;
  int Segments() const { return fSegmentCount; }
  std::size_t ListSizes() const {
    return fMaterialList.size() + fSegmentLengths.size() + fSegmentNormals.size();
  }
};

// A radiator slab of foil and a gas gap in one region, in an air world.
struct Radiator {
  Radiator()
      : worldSolid("TRMWorld", 500.0, 500.0, 500.0), slabSolid("TRMSlab", 100.0, 100.0, 1.0),
        world(&worldSolid, Air(), "TRMWorld"), foil(&slabSolid, Foil(), "TRMFoil"),
        gap(&slabSolid, Air(), "TRMGap"), region("TRMRadiator"),
        worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "TRMWorld", nullptr),
        foilPlacement(nullptr, CLHEP::Hep3Vector(), &foil, "TRMFoil", &world),
        gapPlacement(nullptr, CLHEP::Hep3Vector(0, 0, 2), &gap, "TRMGap", &world) {
    foil.SetRegion(&region);
    gap.SetRegion(&region);
    process.SetRegion(&region);
    process.SetModel(&model);
  }
  ZqTouchableHandle In(const ZqPVPlacement* placement) const {
    std::vector<const ZqVPhysicalVolume*> path{&worldPlacement};
    if (placement != &worldPlacement) {
      path.push_back(placement);
    }
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(path));
  }
  // One step made in a material, ending in a volume: within it when the
  // volume is of that material, else entering it.
  ZqParticleChange* Step(const ZqMaterial* material, double length, const ZqPVPlacement* end,
                         CLHEP::Hep3Vector direction = CLHEP::Hep3Vector(0, 0, 1),
                         ZqTrackStatus status = fAlive,
                         CLHEP::Hep3Vector start = CLHEP::Hep3Vector()) {
    step = std::make_unique<ZqStepDriver>(ZqElectron::Definition(), 5e4, material, start, direction,
                                          length);
    if (end->GetLogicalVolume()->GetMaterial() == material) {
      step->SetTouchableHandle(In(end));
    } else {
      step->SetPostStepVolume(In(end));
    }
    step->GetTrack().SetTrackStatus(status);
    return step->PostStepDoIt(process);
  }

  ZqBox worldSolid, slabSolid;
  ZqLogicalVolume world, foil, gap;
  ZqRegion region;
  ZqPVPlacement worldPlacement, foilPlacement, gapPlacement;
  RecordingModel model;
  SegmentProbe process{"TRModelTest"};
  std::unique_ptr<ZqStepDriver> step;
};

// Makes the tracking navigator report no exit normal.
void ForgetExitNormal() {
  ZqNavigator* navigator =
      ZqTransportationManager::GetTransportationManager()->GetNavigatorForTracking();
  navigator->SetWorldVolume(navigator->GetWorldVolume()); // resets the navigator's state
}
} // namespace

TEST(VTransitionRadiationTest, StartsOnlyAboveTheLorentzFactorInsideTheRegion) {
  Radiator r;
  const ZqParticleDefinition* unitMass = Charged("trUnitMass", 1.0, 1.0);
  struct Case {
    double tkin; // MeV, for a mass of 1 MeV: gamma = tkin + 1
    const ZqPVPlacement* volume;
    ZqForceCondition condition;
  };
  for (const Case& c :
       {Case{99.0, &r.foilPlacement, NotForced}, Case{98.0, &r.foilPlacement, NotForced},
        Case{99.0 + 1e-9, &r.foilPlacement, StronglyForced},
        Case{1e5, &r.worldPlacement, NotForced}}) {
    ZqTrack track(new ZqDynamicParticle(unitMass, {0, 0, 1}, c.tkin), 0.0, {});
    track.SetTouchableHandle(r.In(c.volume));
    ZqForceCondition condition = Forced;
    EXPECT_EQ(r.process.GetMeanFreePath(track, 0.0, &condition), DBL_MAX);
    EXPECT_EQ(condition, c.condition) << "T " << c.tkin;
  }
  // While collecting every step is forced, wherever it is.
  ForgetExitNormal();
  r.Step(Foil(), 1.0, &r.foilPlacement);
  ZqTrack slow(new ZqDynamicParticle(unitMass, {0, 0, 1}, 1.0), 0.0, {});
  slow.SetTouchableHandle(r.In(&r.worldPlacement));
  ZqForceCondition condition = NotForced;
  r.process.GetMeanFreePath(slow, 0.0, &condition);
  EXPECT_EQ(condition, StronglyForced);
  EXPECT_TRUE(r.process.IsApplicable(*ZqElectron::Definition()));
  EXPECT_FALSE(r.process.IsApplicable(*ZqGamma::Definition()));
  // Transition radiation, like the other two processes of this kind.
  EXPECT_EQ(r.process.GetProcessSubType(), 24);
  EXPECT_EQ(ZqForwardXrayTR("NoMedia").GetProcessSubType(), 24);
}

TEST(VTransitionRadiationTest, SegmentsMergeByMaterialAndEndWhenThePassageEnds) {
  ForgetExitNormal();
  const CLHEP::Hep3Vector z(0, 0, 1);
  const CLHEP::Hep3Vector atLimit(std::sin(0.1), 0.0, std::cos(0.1));
  const CLHEP::Hep3Vector beyond(std::sin(0.1 + 1e-6), 0.0, std::cos(0.1 + 1e-6));
  {
    SCOPED_TRACE("three foil steps, the last into the gap, one gap step, then out of the region");
    Radiator r;
    r.Step(Foil(), 1.0, &r.foilPlacement, z, fAlive, CLHEP::Hep3Vector(1, 2, 3));
    r.Step(Foil(), 2.0, &r.foilPlacement);
    r.Step(Foil(), 3.0, &r.gapPlacement, atLimit); // exactly 0.1 rad: still collecting
    EXPECT_EQ(r.process.Segments(), 1);
    EXPECT_TRUE(r.model.fRecords.empty());
    r.Step(Air(), 4.0, &r.worldPlacement);
    ASSERT_EQ(r.model.fRecords.size(), 1u);
    const RecordingModel::Record& record = r.model.fRecords[0];
    EXPECT_EQ(record.materials, (std::vector<const ZqMaterial*>{Foil(), Air()}));
    EXPECT_EQ(record.lengths, (std::vector<double>{6.0, 4.0}));
    // No exit normal from the navigator: the particle's direction is kept.
    EXPECT_EQ(record.normals, (std::vector<CLHEP::Hep3Vector>{z, z}));
    EXPECT_EQ(record.start, CLHEP::Hep3Vector(1, 2, 3));
    EXPECT_EQ(r.process.Segments(), 0);
    EXPECT_EQ(r.process.ListSizes(), 0u);
  }
  struct Ending {
    const char* what;
    CLHEP::Hep3Vector direction;
    ZqTrackStatus status;
    ZqPVPlacement Radiator::*end;
  };
  for (const Ending& c :
       {Ending{"deflected beyond 0.1 rad", beyond, fAlive, &Radiator::gapPlacement},
        Ending{"stopped and killed", z, fStopAndKill, &Radiator::gapPlacement},
        Ending{"first step already out of the region", z, fAlive, &Radiator::worldPlacement}}) {
    SCOPED_TRACE(c.what);
    Radiator r;
    const bool single = c.end == &Radiator::worldPlacement;
    if (!single) {
      r.Step(Foil(), 1.0, &r.foilPlacement);
    }
    r.Step(Air(), 2.0, &(r.*c.end), c.direction, c.status);
    ASSERT_EQ(r.model.fRecords.size(), 1u);
    EXPECT_EQ(r.model.fRecords[0].materials.size(), single ? 1u : 2u);
    EXPECT_EQ(r.process.Segments(), 0);
  }
}

TEST(VTransitionRadiationTest, NewCollectionAfterTheModelCallAndFreshRecords) {
  ForgetExitNormal();
  Radiator r;
  r.Step(Foil(), 1.0, &r.worldPlacement, CLHEP::Hep3Vector(0, 0, 1), fAlive,
         CLHEP::Hep3Vector(0, 0, -5));
  r.Step(Air(), 2.0, &r.worldPlacement, CLHEP::Hep3Vector(0, 1, 0), fAlive,
         CLHEP::Hep3Vector(7, 0, 0));
  ASSERT_EQ(r.model.fRecords.size(), 2u);
  EXPECT_EQ(r.model.fRecords[1].start, CLHEP::Hep3Vector(7, 0, 0));
  EXPECT_EQ(r.model.fRecords[1].materials, (std::vector<const ZqMaterial*>{Air()}));
  EXPECT_EQ(r.model.fRecords[1].normals[0], CLHEP::Hep3Vector(0, 1, 0));
  // The record returned to the host starts from the track of this step, so no
  // earlier proposal is replayed; the model sees it initialised.
  const ZqParticleChange* change = r.Step(Foil(), 1.0, &r.foilPlacement);
  EXPECT_EQ(change->GetCurrentTrack(), &r.step->GetTrack());
  EXPECT_EQ(change->GetEnergy(), 5e4);
  EXPECT_EQ(r.model.fRecords[1].energy, 5e4);

  // Without a model the record is dropped at the end; nothing is printed.
  r.process.SetModel(nullptr);
  r.Step(Air(), 1.0, &r.worldPlacement);
  EXPECT_EQ(r.process.Segments(), 0);
  EXPECT_EQ(r.model.fRecords.size(), 2u);
  std::ostringstream text;
  std::streambuf* previous = Zqcout.rdbuf(text.rdbuf());
  r.process.PrintInfoDefinition();
  r.process.SetModel(&r.model);
  r.process.PrintInfoDefinition();
  Zqcout.rdbuf(previous);
  EXPECT_EQ(text.str(), "RecordingModel");
}

// A record left open by a track that ended otherwise goes on with the next
// tracks of its event, but a new event (its primary's first StartTracking)
// starts without it, so that an event never depends on the one before.
TEST(VTransitionRadiationTest, AnOpenRecordLastsTheEventAndNoLonger) {
  ForgetExitNormal();
  Radiator r;
  r.Step(Foil(), 1.0, &r.foilPlacement);
  ASSERT_EQ(r.process.Segments(), 1);
  ZqTrack secondary(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1e3), 0.0, {});
  secondary.SetParentID(1);
  r.process.StartTracking(&secondary);
  ZqTrack resumed(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1e3), 0.0, {});
  resumed.IncrementCurrentStepNumber(); // a suspended primary taken up again
  r.process.StartTracking(&resumed);
  EXPECT_EQ(r.process.Segments(), 1);
  ZqTrack primary(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1e3), 0.0, {});
  r.process.StartTracking(&primary);
  EXPECT_EQ(r.process.Segments(), 0);
  EXPECT_EQ(r.process.ListSizes(), 0u);
  EXPECT_TRUE(r.model.fRecords.empty());
}

TEST(VTransitionRadiationTest, NonFiniteTracksAndStepsReachNoModelAndWarnOnce) {
  // A passage of one foil step, then a faulty step that would end it: the
  // model is not called, the collection is dropped, and the next passage
  // starts afresh. Mean free paths refuse the track faults outside a passage.
  ForgetExitNormal();
  for (const NonFiniteFault& fault : NonFiniteFaults()) {
    RecordingExceptionHandler handler;
    Radiator r;
    for (int repeat = 0; repeat < 2; ++repeat) {
      r.Step(Foil(), 1.0, &r.foilPlacement);
      ASSERT_EQ(r.process.Segments(), 1);
      // The faulty step: 2 mm of air in the world, leaving the radiator.
      ZqStepDriver faulty(ZqElectron::Definition(), 5e4, Air(), CLHEP::Hep3Vector(),
                          CLHEP::Hep3Vector(0, 0, 1), 2.0);
      faulty.SetTouchableHandle(r.In(&r.worldPlacement));
      fault.apply(faulty.GetTrack(), faulty.GetStep());
      faulty.PostStepDoIt(r.process);
      EXPECT_TRUE(r.model.fRecords.empty()) << fault.quantity;
      EXPECT_EQ(r.process.Segments(), 0) << fault.quantity;
      if (fault.seenWithoutStep) {
        faulty.GetTrack().SetTouchableHandle(r.In(&r.foilPlacement));
        ZqForceCondition condition = StronglyForced;
        EXPECT_EQ(r.process.GetMeanFreePath(faulty.GetTrack(), 0.0, &condition), DBL_MAX);
        EXPECT_EQ(condition, NotForced) << fault.quantity;
      }
    }
    EXPECT_TRUE(OneGuardWarning(handler, fault.quantity));
  }
}

TEST(VTransitionRadiationTest, RecordsTheNavigatorsExitNormal) {
  Radiator r;
  ZqNavigator* navigator =
      ZqTransportationManager::GetTransportationManager()->GetNavigatorForTracking();
  ZqVPhysicalVolume* previousWorld = navigator->GetWorldVolume();
  navigator->SetWorldVolume(&r.worldPlacement);
  // Leave the foil slab (half thickness 1 mm) along a slanted direction: the
  // normal of its +z face points out of the foil.
  const CLHEP::Hep3Vector direction = CLHEP::Hep3Vector(0.2, 0.0, 1.0).unit();
  const CLHEP::Hep3Vector start(0, 0, 0.5);
  navigator->LocateGlobalPointAndSetup(start, &direction, false);
  double safety = 0.0;
  const double distance = navigator->ComputeStep(start, direction, 100.0, safety);
  navigator->LocateGlobalPointAndSetup(start + distance * direction, &direction, true);
  r.Step(Foil(), distance, &r.gapPlacement, direction, fAlive, start);
  r.Step(Air(), 1.0, &r.worldPlacement, direction);
  navigator->SetWorldVolume(previousWorld);
  ASSERT_EQ(r.model.fRecords.size(), 1u);
  const CLHEP::Hep3Vector normal = r.model.fRecords[0].normals[0];
  EXPECT_NEAR((normal - CLHEP::Hep3Vector(0, 0, 1)).mag(), 0.0, 1e-12);
}
