#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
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
}
