#include "zqxrays/host/StepDriver.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using ZqPhysicalConstants::kFineStructure;
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kSpeedOfLight;
constexpr double eV = ZqPhysicalConstants::kElectronVolt;

// Water with a constant index of 1.33 between 2 and 3 eV, made once.
const ZqMaterial* IndexedWater() {
  static const ZqMaterial* water = [] {
    ZqMaterial* material = ZqMaterial::Build(
        "StepDriverTest water", 1.0 * CLHEP::g / CLHEP::cm3,
        {{ZqElement::GetElement("H"), 0.111894}, {ZqElement::GetElement("O"), 0.888106}},
        kStateLiquid);
    auto* properties = new ZqMaterialPropertiesTable();
    properties->AddProperty("RINDEX", {2 * eV, 3 * eV}, {1.33, 1.33});
    material->SetMaterialPropertiesTable(properties);
    return material;
  }();
  return water;
}

} // namespace

// One centimetre of water for a 1 GeV muon: the photon count agrees with the
// Frank-Tamm yield, every photon starts on the step's chord between its end
// times, and the step itself is the one asked for.
TEST(StepDriverTest, CerenkovPhotonsOfOneCentimetreOfWater) {
  const ZqMaterial* water = IndexedWater();
  ZqCerenkov cerenkov;
  CLHEP::HepRandom::setTheSeed(4711);

  const double mass = ZqMuonMinus::Definition()->GetPDGMass();
  const double gamma = (1000.0 + mass) / mass;
  const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
  // (alpha / hbar c) (1 - 1 / (beta n)^2) x 1 eV x 10 mm
  const double expected =
      kFineStructure / kHbarc * (1.0 - 1.0 / std::pow(beta * 1.33, 2)) * eV * 10.0;

  constexpr int kSteps = 200;
  long photons = 0;
  for (int i = 0; i < kSteps; ++i) {
    ZqStepDriver driver(ZqMuonMinus::Definition(), 1000.0, water, {1, 2, 3}, {0, 0, 2}, 10.0);
    driver.SetGlobalTime(5.0);
    const ZqStep& step = driver.GetStep();
    ASSERT_DOUBLE_EQ(step.GetPostStepPoint()->GetPosition().z(), 13.0);
    ASSERT_NEAR(step.GetPreStepPoint()->GetBeta(), beta, 1e-12);
    const double t1 = step.GetPostStepPoint()->GetGlobalTime();
    ASSERT_NEAR(t1 - 5.0, 10.0 / (beta * kSpeedOfLight), 1e-12);
    for (const auto& photon : driver.Run(cerenkov)) {
      const CLHEP::Hep3Vector& x = photon->GetPosition();
      ASSERT_DOUBLE_EQ(x.x(), 1.0);
      ASSERT_DOUBLE_EQ(x.y(), 2.0);
      ASSERT_TRUE(x.z() >= 3.0 && x.z() <= 13.0) << x.z();
      ASSERT_TRUE(photon->GetGlobalTime() >= 5.0 && photon->GetGlobalTime() <= t1);
      ASSERT_NEAR(photon->GetMomentumDirection().z(), 1.0 / (beta * 1.33), 1e-9);
      ++photons;
    }
  }
  const double mean = static_cast<double>(photons) / kSteps;
  EXPECT_NEAR(mean, expected, 5.0 * std::sqrt(expected / kSteps)) << expected;

  // The track and both ends of the step move along one unit vector.
  for (const CLHEP::Hep3Vector& direction :
       {CLHEP::Hep3Vector(0.2, -0.1, 1.0), CLHEP::Hep3Vector(0.3, 0.7, 0.1)}) {
    ZqStepDriver slanted(ZqMuonMinus::Definition(), 1000.0, water, {0, 0, 0}, direction, 10.0);
    const ZqStep& step = slanted.GetStep();
    EXPECT_EQ(slanted.GetTrack().GetMomentumDirection(),
              step.GetPreStepPoint()->GetMomentumDirection());
    EXPECT_EQ(slanted.GetTrack().GetMomentumDirection(),
              step.GetPostStepPoint()->GetMomentumDirection());
    EXPECT_NEAR(step.GetPreStepPoint()->GetMomentumDirection().mag(), 1.0, 1e-15);
  }
}

// The step limit is asked at the step's start: a Cerenkov process with a
// photon cap limits the step to the length that makes that many photons.
TEST(StepDriverTest, StepLimitOfACappedProcess) {
  const ZqMaterial* water = IndexedWater();
  ZqCerenkov cerenkov;
  cerenkov.SetPhotonsPerStepLimit(20);
  ZqStepDriver driver(ZqMuonMinus::Definition(), 1000.0, water, {0, 0, 0}, {0, 0, 1}, 10.0);
  ZqForceCondition condition = NotForced;
  const double limit = driver.StepLimit(cerenkov, &condition);
  const double perMm = cerenkov.GetAverageNumberOfPhotons(
      -1.0, driver.GetTrack().GetDynamicParticle()->GetBeta(), water,
      water->GetMaterialPropertiesTable()->GetProperty("RINDEX"));
  EXPECT_NEAR(limit, 20.0 / perMm, 1e-9 * limit);
  EXPECT_EQ(condition, StronglyForced);

  // The DoIt's record proposes the track's own state and holds the photons.
  driver.SetEnergyLoss(2.0);
  const ZqParticleChange* change = driver.PostStepDoIt(cerenkov);
  EXPECT_EQ(change->GetCurrentTrack(), &driver.GetTrack());
  EXPECT_EQ(change->GetEnergy(), 998.0);
  EXPECT_GT(change->GetNumberOfSecondaries(), 0);
}

// Given speeds replace those of the kinetic energies at both ends, also after
// a later energy loss, and set the end time; the energies stay those asked for.
TEST(StepDriverTest, SpeedsReplaceThoseOfTheKineticEnergies) {
  ZqStepDriver driver(ZqMuonMinus::Definition(), 1000.0, IndexedWater(), {0, 0, 0}, {0, 0, 1},
                      10.0);
  driver.SetGlobalTime(1.0);
  driver.SetSpeeds(200.0, 100.0);
  driver.SetEnergyLoss(5.0);
  const ZqStep& step = driver.GetStep();
  EXPECT_EQ(step.GetPreStepPoint()->GetVelocity(), 200.0);
  EXPECT_EQ(step.GetPostStepPoint()->GetVelocity(), 100.0);
  EXPECT_DOUBLE_EQ(step.GetPostStepPoint()->GetGlobalTime(), 1.0 + 10.0 / 150.0);
  EXPECT_EQ(step.GetPreStepPoint()->GetKineticEnergy(), 1000.0);
  EXPECT_EQ(driver.GetTrack().GetKineticEnergy(), 995.0);
  EXPECT_EQ(step.GetTotalEnergyDeposit(), 5.0);

  // At rest: no length, no speed, and the step ends when it starts.
  ZqStepDriver rest(ZqMuonMinus::Definition(), 0.0, IndexedWater(), {0, 0, 0}, {0, 0, 1}, 0.0);
  rest.SetGlobalTime(2.0);
  rest.SetSpeeds(0.0, 0.0);
  EXPECT_EQ(rest.GetStep().GetPostStepPoint()->GetGlobalTime(), 2.0);
}

// Without a touchable the step lies in no volume. A step that ends on the
// boundary of another volume has its end, and the track, there, while the
// start and the medium the step was made in stay those of the first volume.
TEST(StepDriverTest, PostStepVolumeMovesTheEndIntoTheNextVolume) {
  const ZqMaterial* water = IndexedWater();
  const ZqMaterial* air = ZqMaterial::BuildNist("Air, Dry (near sea level)");
  ZqLogicalVolume world(nullptr, air, "StepDriverTest world");
  ZqLogicalVolume tank(nullptr, water, "StepDriverTest tank");
  ZqPVPlacement worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "world", nullptr);
  ZqPVPlacement tankPlacement(nullptr, CLHEP::Hep3Vector(), &tank, "tank", &world);
  const ZqTouchableHandle inTank(std::make_shared<ZqTouchableHistory>(
      std::vector<const ZqVPhysicalVolume*>{&worldPlacement, &tankPlacement}));
  const ZqTouchableHandle inWorld(
      std::make_shared<ZqTouchableHistory>(std::vector<const ZqVPhysicalVolume*>{&worldPlacement}));

  ZqStepDriver driver(ZqMuonMinus::Definition(), 1000.0, water, {0, 0, 0}, {0, 0, 1}, 10.0);
  const ZqStepPoint* pre = driver.GetStep().GetPreStepPoint();
  const ZqStepPoint* post = driver.GetStep().GetPostStepPoint();
  EXPECT_EQ(driver.GetTrack().GetVolume(), nullptr);
  EXPECT_EQ(pre->GetPhysicalVolume(), nullptr);
  EXPECT_EQ(post->GetPhysicalVolume(), nullptr);

  driver.SetTouchableHandle(inTank);
  driver.SetPostStepVolume(inWorld);
  EXPECT_EQ(pre->GetTouchable(), inTank());
  EXPECT_EQ(pre->GetMaterial(), water);
  EXPECT_EQ(post->GetTouchable(), inWorld());
  EXPECT_EQ(post->GetMaterial(), air);
  EXPECT_EQ(post->GetMaterialCutsCouple(),
            ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(air));
  EXPECT_EQ(post->GetStepStatus(), fGeomBoundary);
  EXPECT_EQ(driver.GetTrack().GetVolume(), &worldPlacement);
  EXPECT_EQ(driver.GetTrack().GetMaterial(), water);
  driver.SetPostStepVolume(inTank, fAlongStepDoItProc);
  EXPECT_EQ(post->GetMaterial(), water);
  EXPECT_EQ(post->GetStepStatus(), fAlongStepDoItProc);

  // A touchable without a volume is refused and leaves the end where it was.
  RecordingExceptionHandler handler;
  driver.SetPostStepVolume(ZqTouchableHandle());
  driver.SetPostStepVolume(ZqTouchableHandle(
      std::make_shared<ZqTouchableHistory>(std::vector<const ZqVPhysicalVolume*>{})));
  EXPECT_EQ(handler.Count("StepDriver01"), 2);
  EXPECT_EQ(post->GetTouchable(), inTank());
  EXPECT_EQ(driver.GetTrack().GetVolume(), &tankPlacement);
}
