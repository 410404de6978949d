#include "zqxrays/optical/Cerenkov.hh"

#include "support/BoundedEngine.hh"
#include "support/ConsoleCapture.hh"
#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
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
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/StepDriver.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV
using ZqPhysicalConstants::kSpeedOfLight;
// Fine-structure constant over hbar c, photons per MeV per mm.
constexpr double kAlphaOverHbarC =
    ZqPhysicalConstants::kFineStructure / ZqPhysicalConstants::kHbarc;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A refractive index given by its points, interpolated linearly as the host does.
struct Curve {
  std::vector<double> e, n;
  double At(double energy) const {
    std::size_t i = 1;
    while (i + 1 < e.size() && e[i] < energy) {
      ++i;
    }
    return n[i - 1] + (n[i] - n[i - 1]) * (energy - e[i - 1]) / (e[i] - e[i - 1]);
  }
};
const Curve kConstant{{2 * eV, 3 * eV}, {1.5, 1.5}};
const Curve kWater{{2.0 * eV, 2.5 * eV, 3.0 * eV, 3.5 * eV}, {1.330, 1.334, 1.339, 1.345}};

// Midpoint-rule integral of f(E) over the curve's energy range.
template <typename F> double Integrate(const Curve& curve, F f) {
  constexpr int kSlices = 100000;
  const double h = (curve.e.back() - curve.e.front()) / kSlices;
  double sum = 0.0;
  for (int i = 0; i < kSlices; ++i) {
    sum += f(curve.e.front() + (i + 0.5) * h);
  }
  return sum * h;
}

// sin^2 of the Cerenkov angle at energy E, 0 where no light is made.
double Sin2Theta(const Curve& curve, double beta, double energy) {
  const double cosTheta = 1.0 / (beta * curve.At(energy));
  return cosTheta < 1.0 ? 1.0 - cosTheta * cosTheta : 0.0;
}

// Frank-Tamm: photons per mm, (alpha / hbar c) z^2 integral of sin^2(theta) dE.
double FrankTamm(double charge, double beta, const Curve& curve) {
  return kAlphaOverHbarC * charge * charge *
         Integrate(curve, [&](double e) { return Sin2Theta(curve, beta, e); });
}

// The photon yield with the threshold inside the index range reads the 1/n^2
// integral at the threshold energy by linear interpolation between nodes; for
// an integrand of slope b over an interval of width h, that is off by up to
// |b| x (h - x) / 2 at a distance x into the interval. The yield's uncertainty
// from it, 0 when the threshold is at a node or outside the range.
double InterpolationBound(double charge, double beta, const Curve& curve) {
  const double inverseBeta = 1.0 / beta;
  for (std::size_t i = 1; i < curve.e.size(); ++i) {
    if (curve.n[i - 1] < inverseBeta && inverseBeta < curve.n[i]) {
      const double h = curve.e[i] - curve.e[i - 1];
      const double x = h * (inverseBeta - curve.n[i - 1]) / (curve.n[i] - curve.n[i - 1]);
      const double slope = (1.0 / std::pow(curve.n[i], 2) - 1.0 / std::pow(curve.n[i - 1], 2)) / h;
      return kAlphaOverHbarC * charge * charge * inverseBeta * inverseBeta * std::abs(slope) * x *
             (h - x) / 2;
    }
  }
  return 0.0;
}

ZqMaterial* Water(const std::string& name, ZqMaterialPropertiesTable* properties) {
  ZqMaterial* material = ZqMaterial::Build(
      name, 1.0 * CLHEP::g / CLHEP::cm3,
      {{ZqElement::GetElement("H"), 0.111894}, {ZqElement::GetElement("O"), 0.888106}},
      kStateLiquid);
  if (properties != nullptr) {
    material->SetMaterialPropertiesTable(properties);
  }
  return material;
}

ZqMaterialPropertiesTable* WithRindex(const Curve& curve) {
  auto* properties = new ZqMaterialPropertiesTable();
  properties->AddProperty("RINDEX", curve.e, curve.n);
  return properties;
}

// The media of these tests, created once before any process of a test.
struct Media {
  ZqMaterial *constant, *water, *singlePoint, *firstIsOne, *noProperties, *noRindex, *emptyRindex,
      *noLight, *dip;
};
// An index that falls and rises again: its tabulated yield is negative at
// beta 0.55 and 0.68 and positive at their mean, 0.615.
const Curve kDip{{2 * eV, 3 * eV, 4 * eV, 5 * eV}, {1.6, 1.2, 1.45, 2.0}};
const Media& TestMedia() {
  static const Media media = [] {
    Media m{};
    m.constant = Water("CerenkovTest n=1.5", WithRindex(kConstant));
    m.water = Water("CerenkovTest water", WithRindex(kWater));
    m.singlePoint = Water("CerenkovTest single point", WithRindex({{2.5 * eV}, {1.4}}));
    m.firstIsOne = Water("CerenkovTest first n=1", WithRindex({{2 * eV, 3 * eV}, {1.0, 1.3}}));
    m.noProperties = Water("CerenkovTest no properties", nullptr);
    auto* other = new ZqMaterialPropertiesTable();
    other->AddProperty("ABSLENGTH", {2 * eV, 3 * eV}, {1000.0, 1000.0});
    m.noRindex = Water("CerenkovTest no RINDEX", other);
    auto* empty = new ZqMaterialPropertiesTable();
    empty->AddProperty("RINDEX", new ZqPhysicsOrderedFreeVector());
    m.emptyRindex = Water("CerenkovTest empty RINDEX", empty);
    m.noLight = Water("CerenkovTest n<=1", WithRindex({{2 * eV, 3 * eV}, {0.9, 1.0}}));
    m.dip = Water("CerenkovTest dip", WithRindex(kDip));
    return m;
  }();
  return media;
}

// A radiating material made after the process under test.
ZqMaterial* LateMaterial() {
  static int count = 0;
  return Water("CerenkovTest late " + std::to_string(++count), WithRindex(kConstant));
}

const ZqPhysicsOrderedFreeVector* Rindex(const ZqMaterial* material) {
  return material->GetMaterialPropertiesTable()->GetProperty("RINDEX");
}

const ZqMaterialCutsCouple* CoupleOf(const ZqMaterial* material) {
  return ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(material);
}

double Beta(double kineticEnergy, double mass) {
  return std::sqrt(kineticEnergy * (kineticEnergy + 2.0 * mass)) / (kineticEnergy + mass);
}

// A step of a track from x0 to x1 in one material, the particle's kinetic
// energy tPre before and tPost after it.
struct StepFixture {
  static constexpr double kT0 = 3.0; // ns
  static constexpr int kTrackID = 7;

  StepFixture(const ZqMaterial* material, double tPre, double tPost, const CLHEP::Hep3Vector& x0,
              const CLHEP::Hep3Vector& x1,
              const ZqParticleDefinition* particle = ZqMuonMinus::Definition())
      : driver(particle, tPre, material, x0, x1 != x0 ? x1 - x0 : CLHEP::Hep3Vector(0, 0, 1),
               (x1 - x0).mag()),
        track(driver.GetTrack()), step(driver.GetStep()) {
    driver.SetEnergyLoss(tPre - tPost);
    driver.SetGlobalTime(kT0);
    track.SetTrackID(kTrackID);
  }
  // The speed used for the photon yield: the mean of the two ends.
  double MeanBeta() const {
    return 0.5 * (step.GetPreStepPoint()->GetVelocity() + step.GetPostStepPoint()->GetVelocity()) /
           kSpeedOfLight;
  }

  ZqStepDriver driver;
  ZqTrack& track;
  ZqStep& step;
};

// A track in its material for the step-limit query, which sees it at the
// step's start.
struct QueryFixture : StepFixture {
  QueryFixture(const ZqMaterial* material, double kineticEnergy,
               const ZqParticleDefinition* particle = ZqMuonMinus::Definition())
      : StepFixture(material, kineticEnergy, kineticEnergy, {0, 0, 0}, {0, 0, 1}, particle) {}
};

double KineticEnergyAtBeta(double beta, double mass) {
  return mass * (1.0 / std::sqrt(1.0 - beta * beta) - 1.0);
}
} // namespace

// ---- Per-material table and yield ----------------------------------------

TEST(CerenkovTest, TableHoldsTheRunningIntegralOfInverseIndexSquared) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  const ZqPhysicsTable* table = process.GetPhysicsTable();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->size(), ZqMaterial::GetNumberOfMaterials()); // an entry for every material
  auto entry = [&](const ZqMaterial* m) {
    return static_cast<const ZqPhysicsOrderedFreeVector*>((*table)[m->GetIndex()]);
  };

  const ZqPhysicsOrderedFreeVector* constant = entry(media.constant);
  ASSERT_EQ(constant->GetVectorLength(), 2u);
  EXPECT_EQ(constant->Energy(0), 2 * eV);
  EXPECT_EQ((*constant)[0], 0.0);
  EXPECT_EQ(constant->Energy(1), 3 * eV);
  EXPECT_NEAR((*constant)[1], 1 * eV / 2.25, 1e-12 * eV); // 4.444444e-7 MeV

  // Dispersive index: the trapezoid integral agrees with a fine integral of 1/n^2.
  const ZqPhysicsOrderedFreeVector* water = entry(media.water);
  ASSERT_EQ(water->GetVectorLength(), kWater.e.size());
  const double exact = Integrate(kWater, [](double e) { return 1.0 / std::pow(kWater.At(e), 2); });
  EXPECT_NEAR(water->GetLastValue() / exact, 1.0, 1e-5);

  const ZqPhysicsOrderedFreeVector* single = entry(media.singlePoint);
  ASSERT_EQ(single->GetVectorLength(), 1u);
  EXPECT_EQ(single->Energy(0), 2.5 * eV);
  EXPECT_EQ((*single)[0], 0.0);

  for (const ZqMaterial* m :
       {media.firstIsOne, media.noProperties, media.noRindex, media.emptyRindex, media.noLight}) {
    EXPECT_TRUE(entry(m)->IsEmpty()) << m->GetName();
  }
}

TEST(CerenkovTest, YieldFollowsFrankTamm) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  struct Case {
    const char* what;
    const ZqMaterial* material;
    const Curve& curve;
    double charge, beta;
    double published; // photons/mm quoted for the constant index; NaN if none
  };
  const Case cases[] = {
      {"n=1.5, beta 1", media.constant, kConstant, 1.0, 1.0, 20.545},
      {"n=1.5, beta 0.8", media.constant, kConstant, 1.0, 0.8, 11.29975},
      {"n=1.5, beta 0.8, negative", media.constant, kConstant, -1.0, 0.8, 11.29975},
      {"n=1.5, beta 0.6, below threshold", media.constant, kConstant, 1.0, 0.6, 0.0},
      {"n=1.5, charge 2", media.constant, kConstant, 2.0, 1.0, 4 * 20.545},
      {"water, above threshold everywhere", media.water, kWater, 1.0, 0.99, kNaN},
      {"water, threshold inside an interval", media.water, kWater, 1.0, 0.748, kNaN},
      {"water, threshold at a node", media.water, kWater, 1.0, 1.0 / 1.334, kNaN},
      {"water, below threshold", media.water, kWater, 1.0, 0.74, 0.0},
  };
  for (const Case& c : cases) {
    const double n =
        process.GetAverageNumberOfPhotons(c.charge, c.beta, c.material, Rindex(c.material));
    const double expected = FrankTamm(c.charge, c.beta, c.curve);
    // 1e-4 for the rounded yield constant, 1e-3 per mm for the trapezoid rule on
    // 1/n^2 (about 3e-4 per mm for this water curve), and the interpolation bound.
    const double tolerance =
        1e-4 * expected + 1e-3 + 1.05 * InterpolationBound(c.charge, c.beta, c.curve);
    EXPECT_NEAR(n, expected, tolerance) << c.what;
    if (!std::isnan(c.published)) {
      EXPECT_NEAR(n, c.published, 1e-6 * c.published + 1e-12) << c.what;
    }
  }
}

TEST(CerenkovTest, YieldIsZeroWhereNoLightIsMade) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  const ZqMaterial* late = LateMaterial();
  struct Case {
    const char* what;
    const ZqMaterial* material;
    double beta;
  };
  const Case cases[] = {
      {"single point, beta 1", media.singlePoint, 1.0},
      {"single point, beta 0.8", media.singlePoint, 0.8},
      {"first index 1.0", media.firstIsOne, 1.0},
      {"beta 0", media.constant, 0.0},
      {"negative beta", media.constant, -0.5},
      {"material made after the process", late, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process.GetAverageNumberOfPhotons(1.0, c.beta, c.material, Rindex(c.material)), 0.0)
        << c.what;
  }
}

TEST(CerenkovTest, ApplicableToLongLivedChargedParticlesOnly) {
  static const ZqParticleDefinition shortLived("CerenkovTest resonance", 1232.0, 1.0, 0, "baryon",
                                               true);
  static const ZqParticleDefinition undefinedCharge("CerenkovTest NaN charge", 100.0, kNaN, 0,
                                                    "lepton");
  struct Case {
    const ZqParticleDefinition* particle;
    bool applicable;
  };
  const Case cases[] = {
      {ZqElectron::Definition(), true},
      {ZqMuonMinus::Definition(), true},
      {ZqProton::Definition(), true},
      {&undefinedCharge, true},
      {ZqGamma::Definition(), false},
      {ZqNeutron::Definition(), false},
      {ZqOpticalPhoton::Definition(), false},
      {ZqChargedBlipon::Definition(), false},
      {&shortLived, false},
  };
  ZqCerenkov process;
  for (const Case& c : cases) {
    EXPECT_EQ(process.IsApplicable(*c.particle), c.applicable) << c.particle->GetParticleName();
  }
}

TEST(CerenkovTest, ConstructionAndHostFacingDefaults) {
  TestMedia();
  ZqCerenkov process("Cerenkov", fOptical);
  EXPECT_EQ(process.GetProcessSubType(), 21);
  EXPECT_EQ(process.GetProcessName(), "Cerenkov");
  EXPECT_FALSE(process.GetStackPhotonsFirst());
  EXPECT_EQ(process.GetBetaChangeLimit(), 0.0);
  EXPECT_EQ(process.GetPhotonsPerStepLimit(), 0);

  QueryFixture f(TestMedia().constant, 1000.0);
  ZqForceCondition condition = InActivated;
  ZqGPILSelection selection = CandidateForSelection;
  double safety = 0.0;
  EXPECT_EQ(process.AlongStepGetPhysicalInteractionLength(f.track, 1.0, 1.0, safety, &selection),
            -1.0);
  EXPECT_EQ(process.AtRestGetPhysicalInteractionLength(f.track, &condition), -1.0);
  EXPECT_EQ(process.GetMeanFreePath(f.track, 1.0, &condition), 1.0);
  EXPECT_EQ(condition, InActivated);
  EXPECT_EQ(selection, CandidateForSelection);
  EXPECT_EQ(process.AlongStepDoIt(f.track, f.step), nullptr);
  EXPECT_EQ(process.AtRestDoIt(f.track, f.step), nullptr);
}

TEST(CerenkovTest, TwoProcessesOwnIndependentTables) {
  const Media& media = TestMedia();
  auto first = std::make_unique<ZqCerenkov>();
  ZqCerenkov second;
  EXPECT_NE(first->GetPhysicsTable(), second.GetPhysicsTable());
  first->BuildThePhysicsTable(); // a second build keeps the table
  const ZqPhysicsTable* kept = first->GetPhysicsTable();
  first->BuildThePhysicsTable();
  EXPECT_EQ(first->GetPhysicsTable(), kept);
  first.reset(); // releases only its own table
  EXPECT_NEAR(second.GetAverageNumberOfPhotons(1.0, 1.0, media.constant, Rindex(media.constant)),
              20.545, 1e-6 * 20.545);
}

// ---- Step limitation -------------------------------------------------------

TEST(CerenkovTest, StepLimitIsDblMaxWhereNoLightCanBeMade) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  process.SetPhotonsPerStepLimit(100);
  process.SetBetaChangeLimit(0.1);
  const ZqMaterial* late = LateMaterial();

  // Just above threshold in n = 1.5: the range left above it is far below 0.001 mm.
  const double muonMass = ZqMuonMinus::Definition()->GetPDGMass();
  const double tMin = KineticEnergyAtBeta(1.0 / 1.5, muonMass);
  const double tJustAbove = tMin * (1.0 + 1e-9);
  ZqLossTableManager* losses = ZqLossTableManager::Instance();
  const ZqMaterialCutsCouple* couple = CoupleOf(media.constant);
  ASSERT_LT(losses->GetRange(ZqMuonMinus::Definition(), tJustAbove, couple) -
                losses->GetRange(ZqMuonMinus::Definition(), tMin, couple),
            0.001);

  struct Case {
    const char* what;
    const ZqMaterial* material;
    double kineticEnergy;
  };
  const Case cases[] = {
      {"no property table", media.noProperties, 1000.0},
      {"no RINDEX", media.noRindex, 1000.0},
      {"RINDEX without points", media.emptyRindex, 1000.0},
      {"index never above 1", media.noLight, 1000.0},
      {"below threshold", media.constant, 0.5 * tMin},
      {"range above threshold below 0.001 mm", media.constant, tJustAbove},
      {"material made after the process", late, 1000.0},
  };
  for (const Case& c : cases) {
    QueryFixture f(c.material, c.kineticEnergy);
    ZqForceCondition condition = InActivated;
    EXPECT_EQ(f.driver.StepLimit(process, &condition), DBL_MAX) << c.what;
    EXPECT_EQ(condition, NotForced) << c.what;
  }
}

TEST(CerenkovTest, DefaultStepLimitIsTheRangeLeftAboveThreshold) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  ZqLossTableManager* losses = ZqLossTableManager::Instance();
  const ZqParticleDefinition* particles[] = {ZqMuonMinus::Definition(), ZqProton::Definition(),
                                             ZqElectron::Definition()};
  for (const ZqParticleDefinition* particle : particles) {
    const double mass = particle->GetPDGMass();
    const double t = 5.0 * mass;
    const double tMin = KineticEnergyAtBeta(1.0 / 1.5, mass);
    const ZqMaterialCutsCouple* couple = CoupleOf(media.constant);
    const double expected =
        losses->GetRange(particle, t, couple) - losses->GetRange(particle, tMin, couple);
    QueryFixture f(media.constant, t, particle);
    ZqForceCondition condition = InActivated;
    EXPECT_NEAR(f.driver.StepLimit(process, &condition), expected, 1e-9 * expected)
        << particle->GetParticleName();
    EXPECT_EQ(condition, StronglyForced);
  }
}

TEST(CerenkovTest, PhotonCountLimitsTheStep) {
  const Media& media = TestMedia();
  const double t = 10000.0; // MeV, beta close to 1
  const double beta = Beta(t, ZqMuonMinus::Definition()->GetPDGMass());
  const double residual = [&] {
    ZqCerenkov unlimited;
    QueryFixture f(media.constant, t);
    ZqForceCondition condition;
    return f.driver.StepLimit(unlimited, &condition);
  }();
  const double perMm = FrankTamm(1.0, beta, kConstant);
  struct Case {
    int photons;
    double expected;
  };
  const Case cases[] = {
      {100, 100 / perMm}, // about 4.867 mm
      {0, residual},
      {-5, residual},
      {std::numeric_limits<int>::max(), residual}, // the count would allow more than the range
  };
  for (const Case& c : cases) {
    ZqCerenkov process;
    process.SetPhotonsPerStepLimit(c.photons);
    QueryFixture f(media.constant, t);
    ZqForceCondition condition = InActivated;
    EXPECT_NEAR(f.driver.StepLimit(process, &condition), c.expected, 1e-4 * c.expected)
        << c.photons;
    EXPECT_EQ(condition, StronglyForced);
  }
  EXPECT_NEAR(100 / perMm, 4.867, 1e-3);
}

TEST(CerenkovTest, HugeEnergiesRadiateAsBetaOne) {
  // Beyond 1e154 MeV the square of the energy leaves the double range; the
  // speed must still be 1, so that the step limit and the photon count are
  // those of beta = 1 (not those of 1 / beta = 0, 1.5 times more light here).
  const Media& media = TestMedia();
  const double perMm = FrankTamm(1.0, 1.0, kWater);
  CountingEngine engine(271828);
  ScopedEngine scoped(engine);
  for (const double t : {1e154, 1e200, 1e300}) {
    ZqCerenkov limited;
    limited.SetPhotonsPerStepLimit(100);
    QueryFixture query(media.water, t);
    ZqForceCondition condition = InActivated;
    EXPECT_NEAR(limited.PostStepGetPhysicalInteractionLength(query.track, 1.0, &condition),
                100 / perMm, 1e-4 * 100 / perMm)
        << t;

    const double length = 1000.0; // mm
    StepFixture f(media.water, t, t, {0, 0, 0}, {0, 0, length});
    for (ZqStepPoint* point : {f.step.GetPreStepPoint(), f.step.GetPostStepPoint()}) {
      point->SetVelocity(f.track.GetVelocity());
    }
    ZqCerenkov process;
    const double mean = perMm * length; // about 24 600
    const int photons = process.PostStepDoIt(f.track, f.step)->GetNumberOfSecondaries();
    EXPECT_NEAR(photons, mean, 5 * std::sqrt(mean)) << t;
  }
}

TEST(CerenkovTest, NonFiniteTracksAndStepsMakeNoPhotonAndOneWarning) {
  const Media& media = TestMedia();
  const auto fixture = [&] {
    return std::make_unique<StepFixture>(media.water, 1e4, 1e4, CLHEP::Hep3Vector(0, 0, 0),
                                         CLHEP::Hep3Vector(0, 0, 10));
  };
  {
    ZqCerenkov process;
    auto f = fixture();
    ASSERT_GT(process.PostStepDoIt(f->track, f->step)->GetNumberOfSecondaries(), 100);
  }
  for (const NonFiniteFault& fault : NonFiniteFaults()) {
    RecordingExceptionHandler handler;
    ZqCerenkov process;
    for (int repeat = 0; repeat < 2; ++repeat) {
      auto f = fixture();
      fault.apply(f->track, f->step);
      ZqForceCondition condition;
      if (fault.seenWithoutStep) {
        EXPECT_EQ(process.PostStepGetPhysicalInteractionLength(f->track, 1.0, &condition), DBL_MAX)
            << fault.quantity;
      }
      EXPECT_EQ(process.PostStepDoIt(f->track, f->step)->GetNumberOfSecondaries(), 0)
          << fault.quantity;
    }
    EXPECT_TRUE(OneGuardWarning(handler, fault.quantity));
  }
  // The public yield refuses a speed that is not finite instead of taking 1 / beta = 0.
  ZqCerenkov process;
  EXPECT_EQ(process.GetAverageNumberOfPhotons(1.0, HUGE_VAL, media.water, Rindex(media.water)),
            0.0);
}

TEST(CerenkovTest, BetaChangeLimitStopsAtTheEnergyOfTheReducedSpeed) {
  const Media& media = TestMedia();
  const ZqParticleDefinition* muon = ZqMuonMinus::Definition();
  const double mass = muon->GetPDGMass();
  const ZqMaterialCutsCouple* couple = CoupleOf(media.constant);
  ZqLossTableManager* losses = ZqLossTableManager::Instance();
  const double t = 200.0; // MeV
  const double residual = losses->GetRange(muon, t, couple) -
                          losses->GetRange(muon, KineticEnergyAtBeta(1.0 / 1.5, mass), couple);
  for (double f : {0.02, 0.05, 0.5}) {
    // Energy to lose until beta has fallen by the fraction f, over the stopping power.
    const double loss = t - KineticEnergyAtBeta(Beta(t, mass) * (1.0 - f), mass);
    const double expected = std::min(residual, loss / losses->GetDEDX(muon, t, couple));
    ZqCerenkov process;
    process.SetBetaChangeLimit(f);
    QueryFixture q(media.constant, t);
    ZqForceCondition condition = InActivated;
    EXPECT_NEAR(q.driver.StepLimit(process, &condition), expected, 1e-9 * expected) << f;
    EXPECT_EQ(condition, StronglyForced);
  }
}

// ---- Emission --------------------------------------------------------------

TEST(CerenkovTest, NoPhotonsWhereNoLightIsMade) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  process.SetVerboseLevel(2);
  process.SetStackPhotonsFirst(true);
  const ZqMaterial* late = LateMaterial();
  const double muonMass = ZqMuonMinus::Definition()->GetPDGMass();
  const double tBelow = KineticEnergyAtBeta(0.6, muonMass);
  struct Case {
    const char* what;
    const ZqMaterial* material;
    double tPre, tPost, length;
    long draws; // the Poisson draw is made only once a positive mean is known
  };
  const Case cases[] = {
      {"no property table", media.noProperties, 1000, 999, 10, 0},
      {"no RINDEX", media.noRindex, 1000, 999, 10, 0},
      {"RINDEX without points", media.emptyRindex, 1000, 999, 10, 0},
      {"first index 1.0", media.firstIsOne, 1000, 999, 10, 0},
      {"material made after the process", late, 1000, 999, 10, 0},
      {"below threshold", media.constant, tBelow, tBelow, 10, 0},
      {"zero-length step", media.constant, 1000, 1000, 0, 1},
  };
  for (const Case& c : cases) {
    CountingEngine engine;
    ScopedEngine scoped(engine);
    ConsoleCapture out;
    StepFixture f(c.material, c.tPre, c.tPost, {0, 0, 0}, {0, 0, c.length});
    const ZqParticleChange* change = process.PostStepDoIt(f.track, f.step);
    EXPECT_EQ(change->GetNumberOfSecondaries(), 0) << c.what;
    EXPECT_EQ(change->GetDeclaredNumberOfSecondaries(), 0) << c.what;
    EXPECT_EQ(change->GetTrackStatus(), fAlive) << c.what;
    EXPECT_EQ(change->GetCurrentTrack(), &f.track) << c.what; // initialised from the track
    EXPECT_EQ(engine.Draws(), c.draws) << c.what;
    EXPECT_EQ(out.Text(), "") << c.what;
  }
}

// Scripted uniform numbers steer both rejection loops; the photon's energy,
// azimuth, position and time show which number fed which quantity.
TEST(CerenkovTest, DrawsFollowTheRejectionLoopsInOrder) {
  const Media& media = TestMedia();
  const double muonMass = ZqMuonMinus::Definition()->GetPDGMass();
  // Just above threshold (1 / 1.345) the tabulated yield of the water index is
  // negative, for beta between 0.74349 and 0.74516.
  const double betaInBand = 0.7443;
  const double tInBand = KineticEnergyAtBeta(betaInBand, muonMass);
  // The place where the yield, linear from its pre-step to its negative
  // post-step value, is halfway from crossing 0 to the end of the step.
  const double placeOfNegativeYield = [&] {
    ZqCerenkov probe;
    const double m1 = probe.GetAverageNumberOfPhotons(-1.0, Beta(10000.0, muonMass), media.water,
                                                      Rindex(media.water));
    const double m2 =
        probe.GetAverageNumberOfPhotons(-1.0, betaInBand, media.water, Rindex(media.water));
    EXPECT_LT(m2, 0.0);
    return 0.5 * (1.0 + m1 / (m1 - m2));
  }();
  struct Case {
    const char* what;
    double tPost;       // MeV; the pre-step energy is 10 GeV
    double firstPlace;  // fraction tried first for the emission point
    double firstWeight; // the uniform number that weighs it
    long positionDraws; // 2 if the first point is accepted, 4 if rejected
    double acceptedPlace;
  };
  const Case cases[] = {
      // Same speed at both ends: a flat yield accepts any point.
      {"flat yield", 10000.0, 0.3, 0.5, 2, 0.3},
      // No light at the post-step point: the yield falls to 0 along the step, and
      // the point at 0.9 (weight 0.1 < 0.5) is refused, the one at 0.2 kept.
      {"yield falling to zero", KineticEnergyAtBeta(0.7, muonMass), 0.9, 0.5, 4, 0.2},
      // Post-step point in the negative band: where the yield has fallen below 0
      // even the smallest weight refuses the point.
      {"yield falling below zero", tInBand, placeOfNegativeYield, 1e-9, 4, 0.2},
  };
  for (const Case& c : cases) {
    ZqCerenkov process;
    const CLHEP::Hep3Vector x0(1, 2, 3);
    StepFixture probe(media.water, 10000.0, c.tPost, x0, x0 + CLHEP::Hep3Vector(0, 0, 1));
    // Length for a mean of one photon; a uniform 0.5 then gives exactly one photon.
    const double perMm =
        process.GetAverageNumberOfPhotons(-1.0, probe.MeanBeta(), media.water, Rindex(media.water));
    const double length = 1.0 / perMm;
    StepFixture f(media.water, 10000.0, c.tPost, x0, x0 + CLHEP::Hep3Vector(0, 0, length));

    CountingEngine engine;
    ScopedEngine scoped(engine);
    engine.Script({0.5,        // Poisson: one photon
                   0.0, 0.999, // E at the lowest index, refused (sin^2 below 0.999 of its maximum)
                   // E in the middle of the range, accepted only under the
                   // envelope of the mean speed (sin^2 there is 0.958 of its maximum)
                   0.5, 0.95,
                   0.25, // phi = pi / 2
                   c.firstPlace, c.firstWeight, 0.2, 0.5});
    const ZqParticleChange* change = process.PostStepDoIt(f.track, f.step);
    ASSERT_EQ(change->GetNumberOfSecondaries(), 1) << c.what;
    EXPECT_EQ(engine.Draws(), 1 + 4 + 1 + c.positionDraws) << c.what;

    const ZqTrack* photon = change->GetSecondary(0);
    const double energy = photon->GetKineticEnergy();
    EXPECT_NEAR(energy, 2.75 * eV, 1e-12 * eV) << c.what;
    const double cosTheta = 1.0 / (f.MeanBeta() * kWater.At(energy));
    const CLHEP::Hep3Vector& u = photon->GetMomentumDirection();
    // The chord is along z: phi = pi/2 puts the photon in the y-z plane.
    EXPECT_NEAR(u.x(), 0.0, 1e-12) << c.what;
    EXPECT_NEAR(u.y(), std::sqrt(1 - cosTheta * cosTheta), 1e-9) << c.what;
    EXPECT_NEAR(u.z(), cosTheta, 1e-9) << c.what;
    const CLHEP::Hep3Vector expectedPosition =
        x0 + CLHEP::Hep3Vector(0, 0, c.acceptedPlace * length);
    EXPECT_NEAR((photon->GetPosition() - expectedPosition).mag(), 0.0, 1e-12) << c.what;
    const double meanVelocity =
        0.5 * (f.step.GetPreStepPoint()->GetVelocity() + f.step.GetPostStepPoint()->GetVelocity());
    EXPECT_NEAR(photon->GetGlobalTime(), StepFixture::kT0 + c.acceptedPlace * length / meanVelocity,
                1e-12)
        << c.what;
  }
}

// Neither end of the step has a positive yield, the mean speed has: the
// emission point cannot be weighted by the yield and is drawn uniformly, in
// one try per photon (a loop that never ends exhausts the engine's draws).
TEST(CerenkovTest, EmissionPointIsUniformWhenNeitherEndRadiates) {
  const Media& media = TestMedia();
  const double muonMass = ZqMuonMinus::Definition()->GetPDGMass();
  const double tPre = KineticEnergyAtBeta(0.68, muonMass);
  const double tPost = KineticEnergyAtBeta(0.55, muonMass);
  ZqCerenkov process;
  const ZqPhysicsOrderedFreeVector* rindex = Rindex(media.dip);
  ASSERT_LT(process.GetAverageNumberOfPhotons(1.0, 0.68, media.dip, rindex), 0.0);
  ASSERT_LT(process.GetAverageNumberOfPhotons(1.0, 0.55, media.dip, rindex), 0.0);
  StepFixture probe(media.dip, tPre, tPost, {0, 0, 0}, {0, 0, 1});
  const double perMm = process.GetAverageNumberOfPhotons(1.0, probe.MeanBeta(), media.dip, rindex);
  ASSERT_GT(perMm, 0.0);
  // Length for a mean of one photon; a uniform 0.5 then gives exactly one photon.
  const double length = 1.0 / perMm;
  StepFixture f(media.dip, tPre, tPost, {0, 0, 0}, {0, 0, length});

  BoundedEngine engine(1000);
  ScopedEngine scoped(engine);
  engine.Script({0.5,             // Poisson: one photon
                 0.999999, 0.5,   // E at the top, where n = 2 gives the largest angle: accepted
                 0.25,            // phi
                 0.9, 0.999999}); // any point is accepted at once, whatever its weight
  const ZqParticleChange* change = process.PostStepDoIt(f.track, f.step);
  ASSERT_EQ(change->GetNumberOfSecondaries(), 1);
  EXPECT_EQ(engine.Draws(), 6);
  EXPECT_NEAR(change->GetSecondary(0)->GetPosition().z(), 0.9 * length, 1e-12);
}

TEST(CerenkovTest, PhotonsLieOnTheirConeAlongTheChord) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  CLHEP::HepJamesRandom engine(20240611);
  ScopedEngine scoped(engine);
  const CLHEP::Hep3Vector x0(-4, 7, 1);
  const CLHEP::Hep3Vector chord = CLHEP::Hep3Vector(1, 2, -2) * (5.0 / 3.0); // 5 mm
  StepFixture f(media.water, 3000.0, 2000.0, x0, x0 + chord);
  // The step ends on the boundary of a volume of another medium: the photons
  // belong to the volume they were made in.
  ZqLogicalVolume tank(nullptr, media.water, "CerenkovTest tank");
  ZqLogicalVolume next(nullptr, media.constant, "CerenkovTest next");
  ZqPVPlacement inTank(nullptr, CLHEP::Hep3Vector(), &tank, "tank", nullptr);
  ZqPVPlacement inNext(nullptr, CLHEP::Hep3Vector(), &next, "next", nullptr);
  const ZqTouchableHandle touchable(
      std::make_shared<ZqTouchableHistory>(std::vector<const ZqVPhysicalVolume*>{&inTank}));
  f.driver.SetTouchableHandle(touchable);
  f.driver.SetPostStepVolume(ZqTouchableHandle(
      std::make_shared<ZqTouchableHistory>(std::vector<const ZqVPhysicalVolume*>{&inNext})));
  const double mean =
      0.5 * (f.step.GetPreStepPoint()->GetVelocity() + f.step.GetPostStepPoint()->GetVelocity());
  const CLHEP::Hep3Vector p0 = chord.unit();

  const ZqParticleChange* change = process.PostStepDoIt(f.track, f.step);
  const int n = change->GetNumberOfSecondaries();
  ASSERT_GT(n, 50);
  EXPECT_EQ(change->GetDeclaredNumberOfSecondaries(), n);
  for (int i = 0; i < n; ++i) {
    const ZqTrack* photon = change->GetSecondary(i);
    const double energy = photon->GetKineticEnergy();
    ASSERT_EQ(photon->GetDefinition(), ZqOpticalPhoton::Definition());
    ASSERT_GE(energy, kWater.e.front());
    ASSERT_LE(energy, kWater.e.back());
    const CLHEP::Hep3Vector& u = photon->GetMomentumDirection();
    ASSERT_NEAR(u.mag(), 1.0, 1e-12);
    ASSERT_NEAR(u.dot(p0), 1.0 / (f.MeanBeta() * kWater.At(energy)), 1e-9);
    // Polarisation: unit, perpendicular to the photon, in the plane of photon and chord.
    const CLHEP::Hep3Vector& e = photon->GetDynamicParticle()->GetPolarization();
    ASSERT_NEAR(e.mag(), 1.0, 1e-12);
    ASSERT_NEAR(e.dot(u), 0.0, 1e-12);
    ASSERT_NEAR(e.dot(u.cross(p0)), 0.0, 1e-12);
    // On the chord, at the time the parent reaches that point at its mean speed.
    const CLHEP::Hep3Vector r = photon->GetPosition() - x0;
    const double along = r.dot(p0);
    ASSERT_NEAR((r - along * p0).mag(), 0.0, 1e-9);
    ASSERT_GE(along, 0.0);
    ASSERT_LE(along, chord.mag());
    ASSERT_NEAR(photon->GetGlobalTime(), StepFixture::kT0 + along / mean, 1e-12);
    ASSERT_EQ(photon->GetParentID(), StepFixture::kTrackID);
    ASSERT_EQ(photon->GetTouchable(), touchable());
  }
}

// Fixed seed: the photon count, the mean photon energy and the mean emission
// point agree within 5 sigma with the Frank-Tamm spectrum and a yield varying
// linearly along the step.
TEST(CerenkovTest, PhotonStatisticsFollowTheFrankTammSpectrum) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  CLHEP::HepJamesRandom engine(4711);
  ScopedEngine scoped(engine);
  const double muonMass = ZqMuonMinus::Definition()->GetPDGMass();

  {
    constexpr int kSteps = 2000;
    StepFixture f(media.water, 10000.0, 10000.0, {0, 0, 0}, {0, 0, 1.0});
    const double beta = f.MeanBeta();
    long photons = 0;
    double sumE = 0.0, sumE2 = 0.0;
    for (int s = 0; s < kSteps; ++s) {
      const ZqParticleChange* change = process.PostStepDoIt(f.track, f.step);
      photons += change->GetNumberOfSecondaries();
      for (int i = 0; i < change->GetNumberOfSecondaries(); ++i) {
        const double e = change->GetSecondary(i)->GetKineticEnergy();
        sumE += e;
        sumE2 += e * e;
      }
    }
    const double expected = kSteps * FrankTamm(1.0, beta, kWater);
    EXPECT_NEAR(photons, expected, 5 * std::sqrt(expected));

    const double meanE = sumE / photons;
    const double sigmaMeanE = std::sqrt((sumE2 / photons - meanE * meanE) / photons);
    const double spectrumMeanE =
        Integrate(kWater, [&](double e) { return e * Sin2Theta(kWater, beta, e); }) /
        Integrate(kWater, [&](double e) { return Sin2Theta(kWater, beta, e); });
    EXPECT_NEAR(meanE, spectrumMeanE, 5 * sigmaMeanE);
  }
  {
    // Yield m1 at the start and m2 at the end: points weighted by m1 + (m2 - m1) x.
    constexpr int kSteps = 400;
    const double tPost = KineticEnergyAtBeta(0.76, muonMass);
    StepFixture f(media.water, 10000.0, tPost, {0, 0, 0}, {0, 0, 1.0});
    const double m1 = FrankTamm(1.0, Beta(10000.0, muonMass), kWater);
    const double m2 = FrankTamm(1.0, 0.76, kWater);
    double sum = 0.0, sum2 = 0.0;
    long photons = 0;
    for (int s = 0; s < kSteps; ++s) {
      const ZqParticleChange* change = process.PostStepDoIt(f.track, f.step);
      for (int i = 0; i < change->GetNumberOfSecondaries(); ++i) {
        const double x = change->GetSecondary(i)->GetPosition().z();
        sum += x;
        sum2 += x * x;
        ++photons;
      }
    }
    const double mean = sum / photons;
    const double sigmaMean = std::sqrt((sum2 / photons - mean * mean) / photons);
    const double expected = (m1 / 2 + (m2 - m1) / 3) / ((m1 + m2) / 2);
    EXPECT_NEAR(mean, expected, 5 * sigmaMean);
    EXPECT_GT(std::abs(expected - 0.5), 10 * sigmaMean); // the test can tell a flat yield
  }
}

TEST(CerenkovTest, PhotonsFirstSuspendsOnlyAnAliveParentThatRadiated) {
  const Media& media = TestMedia();
  struct Case {
    bool stackFirst;
    ZqTrackStatus status;
    double length;
    ZqTrackStatus proposed;
  };
  const Case cases[] = {
      {true, fAlive, 2.0, fSuspend},
      {false, fAlive, 2.0, fAlive},
      {true, fStopButAlive, 2.0, fStopButAlive},
      {true, fAlive, 0.0, fAlive}, // no photons
  };
  CLHEP::HepJamesRandom engine(99);
  ScopedEngine scoped(engine);
  for (const Case& c : cases) {
    ZqCerenkov process;
    process.SetStackPhotonsFirst(c.stackFirst);
    StepFixture f(media.constant, 1000.0, 1000.0, {0, 0, 0}, {0, 0, c.length});
    f.track.SetTrackStatus(c.status);
    EXPECT_EQ(process.PostStepDoIt(f.track, f.step)->GetTrackStatus(), c.proposed)
        << c.stackFirst << " " << c.status << " " << c.length;
  }
}

TEST(CerenkovTest, VerboseReportsTheThresholdAndThePhotonCount) {
  const Media& media = TestMedia();
  ZqCerenkov process;
  process.SetVerboseLevel(1);
  CLHEP::HepJamesRandom engine(5);
  ScopedEngine scoped(engine);
  const double muonMass = ZqMuonMinus::Definition()->GetPDGMass();
  // Threshold inside the water index range at both ends and on average.
  const double t = KineticEnergyAtBeta(0.748, muonMass);
  StepFixture f(media.water, t, t, {0, 0, 0}, {0, 0, 10.0});
  ConsoleCapture out;
  const int n = process.PostStepDoIt(f.track, f.step)->GetNumberOfSecondaries();
  ASSERT_GT(n, 0);
  const std::string text = out.Text();
  EXPECT_NE(text.find("CAImin = "), std::string::npos);
  EXPECT_NE(text.find("\nge = "), std::string::npos);
  EXPECT_NE(text.find("\n Exiting from ZqCerenkov::DoIt -- NumberOfSecondaries = " +
                      std::to_string(n) + "\n"),
            std::string::npos);
}
