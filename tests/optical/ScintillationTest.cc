// Scintillation light and Birks saturation: the spectrum integrals, the yield
// model (constant, Birks-reduced, by particle type), the photon count and its
// split into components, the photons themselves (scripted draw by draw and in
// fixed-seed distributions) and the rise-and-decay emission time.
#include "zqxrays/optical/Scintillation.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/particles/IonTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/StepDriver.hh"

#include "support/BoundedEngine.hh"
#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV
using ZqPhysicalConstants::kTwoPi;

// A plastic-like carbon material with the optical properties `configure` sets.
// Materials are global: a second call with the same name replaces its table.
ZqMaterial* ScintMaterial(const std::string& name,
                          const std::function<void(ZqMaterialPropertiesTable&)>& configure) {
  ZqMaterial* material = ZqMaterial::GetMaterial(name, false);
  if (material == nullptr) {
    material = ZqMaterial::Build(name, 1.032 * CLHEP::g / CLHEP::cm3,
                                 {{ZqElement::GetElement(6), 1.0}}, kStateSolid);
  }
  auto* properties = new ZqMaterialPropertiesTable();
  configure(*properties);
  material->SetMaterialPropertiesTable(properties);
  return material;
}

// Flat fast spectrum over [2, 3] eV and flat slow spectrum over [4, 5] eV, so
// that a photon's energy tells its component.
void TwoComponents(ZqMaterialPropertiesTable& p) {
  p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV}, {1.0, 1.0});
  p.AddProperty("SLOWCOMPONENT", {4 * eV, 5 * eV}, {1.0, 1.0});
  p.AddConstProperty("SCINTILLATIONYIELD", 7000.0);
  p.AddConstProperty("RESOLUTIONSCALE", 1.0);
  p.AddConstProperty("FASTTIMECONSTANT", 2.0);
  p.AddConstProperty("SLOWTIMECONSTANT", 20.0);
}

void FastOnly(ZqMaterialPropertiesTable& p) {
  p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV}, {1.0, 1.0});
  p.AddConstProperty("SCINTILLATIONYIELD", 1000.0);
  p.AddConstProperty("RESOLUTIONSCALE", 0.0);
  p.AddConstProperty("FASTTIMECONSTANT", 2.0);
}

// A track of the given type making a step from x0 = (0, 0, 0) at t0 = 1 ns to
// x1 = (0, 0, 10) mm with speeds 200 and 100 mm/ns, leaving `edep` MeV. The
// speeds, not those of the track's energy, give round emission times.
struct StepSetup {
  StepSetup(const ZqParticleDefinition* particle, const ZqMaterial* material, double edep,
            double length = 10.0)
      : driver(particle, 1000.0, material, {0, 0, 0}, {0, 0, 1}, length), track(driver.GetTrack()),
        step(driver.GetStep()) {
    driver.SetEnergyLoss(edep);
    driver.SetGlobalTime(1.0);
    driver.SetSpeeds(200.0, 100.0);
    track.SetTrackID(7);
  }
  ZqStepDriver driver;
  ZqTrack& track;
  ZqStep& step;
};

// Smallest k whose cumulative Poisson probability exceeds u.
int PoissonQuantile(double mean, double u) {
  double cumulative = 0.0;
  for (int k = 0;; ++k) {
    cumulative += std::exp(k * std::log(mean) - mean - std::lgamma(k + 1.0));
    if (u < cumulative) {
      return k;
    }
  }
}

double NormalCdf(double z) {
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// Distribution function of the rise-and-decay density
// (tau1 + tau2) / tau2^2 * (exp(-t/tau2) - exp(-t/b)), b = tau1 tau2 / (tau1 + tau2):
// the sum of two exponential times of means tau2 and b.
double RiseDecayCdf(double t, double tau1, double tau2) {
  const double b = tau1 * tau2 / (tau1 + tau2);
  return 1.0 - (tau2 * std::exp(-t / tau2) - b * std::exp(-t / b)) / (tau2 - b);
}

double EnergyOf(const ZqTrack* photon) {
  return photon->GetDynamicParticle()->GetKineticEnergy();
}

} // namespace

TEST(EmSaturationTest, BirksLawOnTheIonisingDeposit) {
  RecordingExceptionHandler handler;
  ZqMaterial* plastic = ScintMaterial("ScintTest Birks", FastOnly);
  const ZqMaterialCutsCouple couple(plastic, plastic->GetIndex());
  ZqEmSaturation saturation;
  saturation.SetBirksConstant(plastic, 0.126); // mm/MeV
  struct Case {
    double length, edep, niel, visible;
  } cases[] = {
      {10.0, 2.0, 0.0, 2.0 / (1.0 + 0.126 * 2.0 / 10.0)},
      {1.0, 2.0, 0.5, 1.5 / (1.0 + 0.126 * 1.5 / 1.0)}, // the non-ionising part gives no light
      {0.0, 2.0, 0.0, 2.0},                             // no length: no quenching
      {1.0, 0.5, 0.5, 0.0},
      {1.0, 0.5, 0.7, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(saturation.VisibleEnergyDeposition(ZqProton::Definition(), &couple, c.length,
                                                   c.edep, c.niel),
                c.visible, 1e-14)
        << c.length << " " << c.edep << " " << c.niel;
  }
  // A uniform deposit gives the same light in one step as in ten steps.
  const double oneStep = saturation.VisibleEnergyDeposition(nullptr, &couple, 5.0, 3.0, 0.0);
  const double tenSteps =
      10.0 * saturation.VisibleEnergyDeposition(nullptr, &couple, 0.5, 0.3, 0.0);
  EXPECT_NEAR(oneStep, tenSteps, 1e-13 * oneStep);

  ZqMaterial* other = ScintMaterial("ScintTest Birks other", FastOnly);
  const ZqMaterialCutsCouple otherCouple(other, other->GetIndex());
  EXPECT_EQ(saturation.VisibleEnergyDeposition(nullptr, &otherCouple, 1.0, 2.0, 0.0), 2.0);
  EXPECT_TRUE(handler.Reports().empty());
  saturation.SetBirksConstant(plastic, -0.1);
  EXPECT_EQ(handler.Count("sat001"), 1);
  EXPECT_EQ(saturation.GetBirksConstant(plastic), 0.126);
}

TEST(ScintillationTest, SpectrumIntegralsByTrapezoidRule) {
  RecordingExceptionHandler handler;
  ZqMaterial* example = ScintMaterial("ScintTest Trapezoid", [](ZqMaterialPropertiesTable& p) {
    p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV, 4 * eV}, {1.0, 1.0, 0.0});
  });
  ZqMaterial* negative = ScintMaterial("ScintTest NegativeFirst", [](ZqMaterialPropertiesTable& p) {
    p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV}, {-1.0, 1.0});
    p.AddProperty("SLOWCOMPONENT", {2 * eV, 3 * eV}, {0.0, 1.0});
  });
  // S = E - 2 eV on [2, 6] eV: a linear spectrum, integrated exactly by trapezoids.
  ZqMaterial* linear = ScintMaterial("ScintTest Linear", [](ZqMaterialPropertiesTable& p) {
    p.AddProperty("SLOWCOMPONENT", {2 * eV, 3 * eV, 4.5 * eV, 6 * eV}, {0.0, eV, 2.5 * eV, 4 * eV});
  });
  ZqMaterial* bare = ZqMaterial::GetMaterial("ScintTest Bare", false);
  if (bare == nullptr) {
    bare = ZqMaterial::Build("ScintTest Bare", 1.0 * CLHEP::g / CLHEP::cm3,
                             {{ZqElement::GetElement(6), 1.0}}, kStateSolid);
  }
  ZqScintillation process;
  const ZqPhysicsTable& fast = *process.GetFastIntegralTable();
  const ZqPhysicsTable& slow = *process.GetSlowIntegralTable();
  ASSERT_EQ(fast.size(), ZqMaterial::GetNumberOfMaterials());
  ASSERT_EQ(slow.size(), ZqMaterial::GetNumberOfMaterials());

  const auto& entry = *static_cast<ZqPhysicsOrderedFreeVector*>(fast(example->GetIndex()));
  ASSERT_EQ(entry.GetVectorLength(), 3u);
  const double expected[] = {0.0, 1e-6, 1.5e-6};
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_DOUBLE_EQ(entry.Energy(j), (2.0 + j) * eV);
    EXPECT_NEAR(entry[j], expected[j], 1e-12 * 1.5e-6);
  }
  EXPECT_TRUE(slow(example->GetIndex())->IsEmpty());
  EXPECT_TRUE(fast(negative->GetIndex())->IsEmpty());
  EXPECT_EQ(slow(negative->GetIndex())->GetVectorLength(), 2u); // a first intensity of 0 counts
  EXPECT_TRUE(fast(bare->GetIndex())->IsEmpty());
  EXPECT_TRUE(slow(bare->GetIndex())->IsEmpty());

  const auto& ramp = *static_cast<ZqPhysicsOrderedFreeVector*>(slow(linear->GetIndex()));
  for (std::size_t j = 0; j < ramp.GetVectorLength(); ++j) {
    const double x = ramp.Energy(j) - 2 * eV;
    EXPECT_NEAR(ramp[j], 0.5 * x * x, 1e-12 * 8 * eV * eV) << j;
  }
  EXPECT_TRUE(handler.Reports().empty());
}

TEST(ScintillationTest, ApplicabilityAndForceConditions) {
  static const ZqParticleDefinition resonance("scinttest_resonance", 1232.0, 1.0, 0, "baryon",
                                              true);
  ZqScintillation process;
  EXPECT_EQ(process.GetProcessSubType(), 22);
  EXPECT_FALSE(process.IsApplicable(*ZqOpticalPhoton::Definition()));
  EXPECT_FALSE(process.IsApplicable(resonance));
  for (const ZqParticleDefinition* p :
       {static_cast<const ZqParticleDefinition*>(ZqNeutron::Definition()),
        static_cast<const ZqParticleDefinition*>(ZqGamma::Definition()),
        static_cast<const ZqParticleDefinition*>(ZqElectron::Definition())}) {
    EXPECT_TRUE(process.IsApplicable(*p)) << p->GetParticleName();
  }
  ZqTrack track(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1.0), 0.0, {});
  ZqForceCondition condition = NotForced;
  EXPECT_EQ(process.GetMeanFreePath(track, 1.0, &condition), DBL_MAX);
  EXPECT_EQ(condition, StronglyForced);
  EXPECT_EQ(process.GetMeanLifeTime(track, &condition), DBL_MAX);
  EXPECT_EQ(condition, Forced);
}

// The Poisson draw up to a mean of 10, the Gaussian one above, of width
// RS sqrt(mean), rounded; clamped to the range of int.
TEST(ScintillationTest, PhotonCountSwitchesToGaussianAboveTen) {
  RecordingExceptionHandler handler;
  ZqScintillation process;
  struct Case {
    double mean, resolution, u;
    int count;
  } cases[] = {
      {10.0, 0.0, 0.99, PoissonQuantile(10.0, 0.99)}, // Poisson: RS plays no part
      {10.0, 1.0, 0.02, PoissonQuantile(10.0, 0.02)},
      {10.5, 0.0, 0.99, 11},
      {10.5, 1.0, NormalCdf(1.0), static_cast<int>(10.5 + std::sqrt(10.5) + 0.5)},
      {10.5, 2.0, NormalCdf(-1.0), static_cast<int>(10.5 - 2.0 * std::sqrt(10.5) + 0.5)},
      {11.0, 1.0, 1e-12, 0}, // a negative Gaussian count gives no photons
  };
  for (const Case& c : cases) {
    CountingEngine engine;
    ScopedEngine use(engine);
    engine.Script({c.u});
    EXPECT_EQ(process.SamplePhotonCount(c.mean, c.resolution), c.count) << c.mean << " " << c.u;
    EXPECT_EQ(engine.Draws(), 1);
  }
  EXPECT_TRUE(handler.Reports().empty());
  EXPECT_EQ(process.SamplePhotonCount(1e10, 0.0), INT_MAX);
  EXPECT_EQ(process.SamplePhotonCount(1e12, 0.0), INT_MAX);
  EXPECT_EQ(handler.Count("Scint06"), 1); // once, not per step
}

// Means from the constant yield, the yield factor and Birks saturation, seen
// through the exact counts that RS = 0 gives above a mean of 10.
TEST(ScintillationTest, MeanFromYieldFactorAndSaturation) {
  RecordingExceptionHandler handler;
  ZqMaterial* plastic = ScintMaterial("ScintTest Yield", [](ZqMaterialPropertiesTable& p) {
    FastOnly(p);
    p.AddConstProperty("SCINTILLATIONYIELD", 10000.0);
  });
  ZqScintillation process;
  process.SetYieldFactor(0.5);
  {
    // 10000 / MeV * 0.5 * 0.002 MeV = 10: the Poisson draw.
    CountingEngine engine;
    ScopedEngine use(engine);
    engine.Script({0.99});
    StepSetup s(ZqElectron::Definition(), plastic, 0.002);
    EXPECT_EQ(process.PostStepDoIt(s.track, s.step)->GetNumberOfSecondaries(),
              PoissonQuantile(10.0, 0.99));
  }
  plastic->GetMaterialPropertiesTable()->AddConstProperty("SCINTILLATIONYIELD", 100.0);
  process.SetYieldFactor(1.0);
  ZqEmSaturation saturation;
  saturation.SetBirksConstant(plastic, 0.126);
  struct Case {
    bool birks;
    double length, edep, niel, mean;
  } cases[] = {
      {false, 1.0, 2.0, 0.5, 200.0}, // without a model the whole deposit counts
      {true, 1.0, 2.0, 0.0, 100.0 * 2.0 / (1.0 + 0.126 * 2.0)},
      {true, 4.0, 2.0, 0.5, 100.0 * 1.5 / (1.0 + 0.126 * 1.5 / 4.0)},
  };
  for (const Case& c : cases) {
    process.SetSaturationModel(c.birks ? &saturation : nullptr);
    StepSetup s(ZqMuonMinus::Definition(), plastic, c.edep, c.length);
    s.step.SetNonIonizingEnergyDeposit(c.niel);
    EXPECT_EQ(process.PostStepDoIt(s.track, s.step)->GetNumberOfSecondaries(),
              static_cast<int>(c.mean + 0.5))
        << c.mean;
  }
  EXPECT_TRUE(handler.Reports().empty());
}

TEST(ScintillationTest, YieldByParticleType) {
  RecordingExceptionHandler handler;
  // Each key a constant photon number over the deposit, so the count names the key.
  const char* keys[] = {"PROTONSCINTILLATIONYIELD", "DEUTERONSCINTILLATIONYIELD",
                        "TRITONSCINTILLATIONYIELD", "ALPHASCINTILLATIONYIELD",
                        "IONSCINTILLATIONYIELD",    "ELECTRONSCINTILLATIONYIELD"};
  ZqMaterial* all = ScintMaterial("ScintTest AllYields", [&](ZqMaterialPropertiesTable& p) {
    FastOnly(p);
    for (int i = 0; i < 6; ++i) {
      p.AddProperty(keys[i], {0.0, 10.0}, {101.0 + i, 101.0 + i});
    }
  });
  ZqMaterial* electronOnly =
      ScintMaterial("ScintTest ElectronYield", [](ZqMaterialPropertiesTable& p) {
        FastOnly(p);
        p.AddProperty("ELECTRONSCINTILLATIONYIELD", {0.0, 10.0}, {106.0, 106.0});
      });
  ZqMaterial* none = ScintMaterial("ScintTest NoParticleYield", FastOnly);
  ZqScintillation process;
  ZqEmSaturation saturation;
  saturation.SetBirksConstant(all, 1.0);
  process.SetSaturationModel(&saturation);
  process.SetScintillationByParticleType(true); // replaces the model
  EXPECT_EQ(process.GetSaturationModel(), nullptr);
  process.SetYieldFactor(0.5); // not applied to particle-type yields
  handler.Clear();

  struct Case {
    const ZqParticleDefinition* particle;
    const ZqMaterial* material;
    int count;
  } cases[] = {
      {ZqProton::Definition(), all, 101},    {ZqDeuteron::Definition(), all, 102},
      {ZqTriton::Definition(), all, 103},    {ZqAlpha::Definition(), all, 104},
      {ZqIonTable::GetIon(6, 12), all, 105}, {ZqNeutron::Definition(), all, 105},
      {ZqMuonMinus::Definition(), all, 106}, {ZqGamma::Definition(), all, 106},
      {ZqElectron::Definition(), all, 106},  {ZqProton::Definition(), electronOnly, 106},
  };
  for (const Case& c : cases) {
    StepSetup s(c.particle, c.material, 1.0);
    EXPECT_EQ(process.PostStepDoIt(s.track, s.step)->GetNumberOfSecondaries(), c.count)
        << c.particle->GetParticleName();
  }
  EXPECT_TRUE(handler.Reports().empty());

  StepSetup s(ZqProton::Definition(), none, 1.0);
  ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
  EXPECT_EQ(change->GetNumberOfSecondaries(), 0);
  EXPECT_EQ(change->GetDeclaredNumberOfSecondaries(), 0);
  ASSERT_EQ(handler.Count("Scint01"), 1);
  EXPECT_EQ(handler.Reports()[0].severity, FatalException);
  EXPECT_EQ(handler.Reports()[0].origin, "ZqScintillation::PostStepDoIt");

  handler.Clear();
  process.SetSaturationModel(&saturation);
  EXPECT_EQ(handler.Count("Scint08"), 1);
  EXPECT_EQ(process.GetSaturationModel(), nullptr);
}

// A yield vector by particle type read as the light of a particle stopping
// from an energy: a 5 MeV proton that stops in 1, 10 or 50 equal steps gives
// the vector's light at 5 MeV, whatever the steps (a step from T1 to T2 the
// light at T1 less that at T2; none below the vector's first energy but in
// proportion to it). Read at each step's deposit (the default), the same
// vector gives the light of 10 deposits of 0.5 MeV for 10 steps: less than
// half. A count above 10 without resolution spread rounds the mean.
TEST(ScintillationTest, StoppingYieldTableGivesTheSameLightHoweverTheStepsFall) {
  RecordingExceptionHandler handler;
  const std::vector<double> energies = {0.1, 0.5, 1.0, 2.0, 5.0}; // MeV
  const std::vector<double> light = {50.0, 600.0, 1500.0, 4500.0, 16000.0};
  ZqMaterial* material =
      ScintMaterial("ScintTest StoppingLight", [&](ZqMaterialPropertiesTable& p) {
        FastOnly(p);
        p.AddConstProperty("RESOLUTIONSCALE", 0.0);
        p.AddProperty("PROTONSCINTILLATIONYIELD", energies, light);
        p.AddProperty("ELECTRONSCINTILLATIONYIELD", {0.1, 10.0}, {100.0, 10000.0});
      });
  ZqScintillation process;
  process.SetScintillationByParticleType(true);
  const auto photonsOfStoppingIn = [&](int steps) {
    long photons = 0;
    for (int i = 0; i < steps; ++i) {
      const double start = 5.0 * (steps - i) / steps;
      ZqStepDriver driver(ZqProton::Definition(), start, material, {0, 0, 0}, {0, 0, 1}, 0.01);
      driver.SetEnergyLoss(5.0 / steps);
      photons +=
          process.PostStepDoIt(driver.GetTrack(), driver.GetStep())->GetNumberOfSecondaries();
    }
    return photons;
  };
  EXPECT_EQ(process.GetYieldTable(), ZqScintillation::YieldTable::kStepDeposit);
  EXPECT_EQ(photonsOfStoppingIn(1), 16000);
  EXPECT_EQ(photonsOfStoppingIn(10), 10 * 600);
  process.SetYieldTable(ZqScintillation::YieldTable::kStopping);
  for (int steps : {1, 10, 50}) {
    EXPECT_NEAR(photonsOfStoppingIn(steps), 16000, 0.5 * steps) << steps << " steps";
  }
  EXPECT_EQ(process.CloneForWorker()->GetProcessName(), process.GetProcessName());
  EXPECT_EQ(static_cast<ZqScintillation&>(*process.CloneForWorker()).GetYieldTable(),
            ZqScintillation::YieldTable::kStopping);
  EXPECT_TRUE(handler.Reports().empty()); // no lookup below the vector's first energy
}

// A step with more photons than a particle change may hold, in a host that
// takes no batches of them (the step driver): a fatal report naming the
// step's deposit, its material and what to change, and no photons; in the
// record mode, where no photon is held, the count is not bounded.
TEST(ScintillationTest, PhotonsBeyondTheBoundOfAStepWithoutBatchesAreRefused) {
  ZqMaterial* material = ScintMaterial("ScintTest Bound", FastOnly); // 1000 per MeV
  ZqScintillation process;
  const int bound = ZqParticleChange::GetMaxSecondariesPerStep();
  ZqParticleChange::SetMaxSecondariesPerStep(100);
  for (const bool records : {false, true}) {
    SCOPED_TRACE(records ? "generation records" : "photon tracks");
    RecordingExceptionHandler handler;
    process.SetRecordGensteps(records);
    StepSetup s(ZqMuonMinus::Definition(), material, 0.5);
    const ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
    EXPECT_EQ(change->GetNumberOfSecondaries(), 0);
    if (records) {
      EXPECT_TRUE(handler.Reports().empty());
      ASSERT_EQ(change->GetGensteps().size(), 1u);
      EXPECT_EQ(change->GetGensteps()[0].numberOfPhotons, 500);
    } else {
      ASSERT_EQ(handler.Count("Scint09"), 1);
      EXPECT_EQ(handler.Reports()[0].severity, FatalException);
      EXPECT_EQ(handler.Reports()[0].description.rfind(
                    "A step of mu- depositing 0.5 MeV in material ScintTest Bound makes 500 "
                    "scintillation photons, beyond the 100 photons that one step may hold",
                    0),
                0u)
          << handler.Reports()[0].description;
    }
  }
  ZqParticleChange::SetMaxSecondariesPerStep(bound);
}

TEST(ScintillationTest, ParticleTypeSwitchDropsTheSaturationModel) {
  ZqEmSaturation saturation;
  for (bool withModel : {true, false}) {
    for (bool argument : {true, false}) {
      RecordingExceptionHandler handler;
      ZqScintillation process;
      process.SetSaturationModel(withModel ? &saturation : nullptr);
      process.SetScintillationByParticleType(argument);
      EXPECT_EQ(handler.Count("Scint02"), withModel ? 1 : 0);
      if (withModel) {
        EXPECT_EQ(handler.Reports()[0].severity, JustWarning);
        EXPECT_EQ(handler.Reports()[0].description,
                  "Redefinition: Birks Saturation is replaced by ScintillationByParticleType!");
      }
      EXPECT_EQ(process.GetSaturationModel(), nullptr);
      EXPECT_EQ(process.GetScintillationByParticleType(), argument);
    }
  }
}

// Seven photons (a Poisson draw at mean 7 with u = 0.5) split between the
// fast [2, 3] eV and slow [4, 5] eV components.
TEST(ScintillationTest, SplitBetweenFastAndSlow) {
  ASSERT_EQ(PoissonQuantile(7.0, 0.5), 7);
  ZqMaterial* material = ScintMaterial("ScintTest Split", TwoComponents);
  ZqScintillation process;
  struct Case {
    double yieldRatio; // negative infinity: missing
    double share;
    int fast;
    const char* report;
  } cases[] = {
      {0.8, 1.0, 5, nullptr},   {0.8, 0.3, 2, nullptr},        {1.7, 1.0, 7, nullptr},
      {0.8, 1.4, 7, nullptr},   {0.8, -0.2, 0, "Scint05"},     {-0.5, 1.0, 0, "Scint05"},
      {0.8, NAN, 0, "Scint05"}, {-INFINITY, 1.0, 0, "mat202"},
  };
  for (const Case& c : cases) {
    RecordingExceptionHandler handler;
    ZqMaterialPropertiesTable& p = *material->GetMaterialPropertiesTable();
    p.RemoveConstProperty("YIELDRATIO");
    if (c.yieldRatio != -INFINITY) {
      p.AddConstProperty("YIELDRATIO", c.yieldRatio);
    }
    process.SetFastYieldShare(c.share);
    CountingEngine engine;
    ScopedEngine use(engine);
    engine.Script({0.5});
    StepSetup s(ZqElectron::Definition(), material, 0.001);
    ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
    ASSERT_EQ(change->GetNumberOfSecondaries(), 7);
    int fast = 0;
    for (int i = 0; i < 7; ++i) {
      const double e = EnergyOf(change->GetSecondary(i));
      const bool isFast = e >= 2 * eV && e <= 3 * eV;
      EXPECT_TRUE(isFast || (e >= 4 * eV && e <= 5 * eV)) << e;
      EXPECT_EQ(isFast, i < c.fast) << "the fast photons come first";
      fast += isFast;
    }
    EXPECT_EQ(fast, c.fast) << c.yieldRatio << " " << c.share;
    EXPECT_EQ(static_cast<int>(handler.Reports().size()), c.report ? 1 : 0);
    if (c.report) {
      EXPECT_EQ(handler.Count(c.report), 1);
    }
  }
}

// One photon, number by number: energy, cos(theta), phi, polarisation angle,
// point along the step (charged parents only), exponential delay.
TEST(ScintillationTest, DrawOrderOfOnePhoton) {
  ZqMaterial* material = ScintMaterial("ScintTest DrawOrder", FastOnly);
  ZqScintillation process;
  const double uEnergy = 0.25, uCos = 0.1, uPhi = 0.3, uPol = 0.6, uAlong = 0.4, uDelay = 0.7;
  for (bool charged : {true, false}) {
    CountingEngine engine;
    ScopedEngine use(engine);
    // Poisson at mean 1 (1000 / MeV * 0.001 MeV): u = 0.5 gives one photon.
    engine.Script({0.5, uEnergy, uCos, uPhi, uPol});
    if (charged) {
      engine.Script({uAlong});
    }
    engine.Script({uDelay});
    StepSetup s(charged ? static_cast<const ZqParticleDefinition*>(ZqProton::Definition())
                        : ZqNeutron::Definition(),
                material, 0.001);
    ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
    ASSERT_EQ(change->GetNumberOfSecondaries(), 1);
    EXPECT_EQ(engine.Draws(), charged ? 7 : 6);
    const ZqTrack* photon = change->GetSecondary(0);
    const ZqDynamicParticle* particle = photon->GetDynamicParticle();
    EXPECT_EQ(particle->GetDefinition(), ZqOpticalPhoton::Definition());
    EXPECT_NEAR(particle->GetKineticEnergy(), (2.0 + uEnergy) * eV, 1e-12 * eV); // flat spectrum
    const CLHEP::Hep3Vector d = particle->GetMomentumDirection();
    const double cost = 1.0 - 2.0 * uCos;
    EXPECT_NEAR(d.z(), cost, 1e-12);
    EXPECT_NEAR(std::atan2(d.y(), d.x()), kTwoPi * uPhi, 1e-12);
    // The polarisation's angle from the unit vector of increasing theta.
    const double sint = std::sqrt(1.0 - cost * cost);
    const CLHEP::Hep3Vector thetaHat(cost * std::cos(kTwoPi * uPhi), cost * std::sin(kTwoPi * uPhi),
                                     -sint);
    EXPECT_NEAR(particle->GetPolarization().dot(thetaHat), std::cos(kTwoPi * uPol), 1e-12);
    EXPECT_NEAR(particle->GetPolarization().dot(d.cross(thetaHat)), std::sin(kTwoPi * uPol), 1e-12);
    const double fraction = charged ? uAlong : 1.0; // a neutral parent emits at x1
    EXPECT_NEAR(photon->GetPosition().z(), 10.0 * fraction, 1e-12);
    EXPECT_NEAR(photon->GetGlobalTime(), 1.0 + 10.0 * fraction / 150.0 - 2.0 * std::log(uDelay),
                1e-12);
    EXPECT_EQ(photon->GetParentID(), 7);
  }
}

// Each component reads its own spectrum, decay time and rise time. Every
// material below carries all four time constants, so a component that reads
// the other's shows in the delay; the flat spectra [2, 3] eV (fast) and
// [4, 5] eV (slow) show which spectrum a photon came from. One photon of a
// neutral parent (emitted at x1), scripted draw by draw.
TEST(ScintillationTest, EachComponentReadsItsOwnSpectrumAndTimes) {
  auto timeConstants = [](ZqMaterialPropertiesTable& p) {
    p.AddConstProperty("SCINTILLATIONYIELD", 1000.0);
    p.AddConstProperty("RESOLUTIONSCALE", 0.0);
    p.AddConstProperty("FASTTIMECONSTANT", 2.0);
    p.AddConstProperty("FASTSCINTILLATIONRISETIME", 1.0);
    p.AddConstProperty("SLOWTIMECONSTANT", 20.0);
    p.AddConstProperty("SLOWSCINTILLATIONRISETIME", 5.0);
  };
  auto fastSpectrum = [](ZqMaterialPropertiesTable& p) {
    p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV}, {1.0, 1.0});
  };
  auto slowSpectrum = [](ZqMaterialPropertiesTable& p) {
    p.AddProperty("SLOWCOMPONENT", {4 * eV, 5 * eV}, {1.0, 1.0});
  };
  ZqMaterial* fastOnly = ScintMaterial("ScintTest Own fast", [&](ZqMaterialPropertiesTable& p) {
    timeConstants(p);
    fastSpectrum(p);
  });
  ZqMaterial* slowOnly = ScintMaterial("ScintTest Own slow", [&](ZqMaterialPropertiesTable& p) {
    timeConstants(p);
    slowSpectrum(p);
  });
  auto both = [&](const std::string& name, double yieldRatio) {
    return ScintMaterial(name, [&](ZqMaterialPropertiesTable& p) {
      timeConstants(p);
      fastSpectrum(p);
      slowSpectrum(p);
      p.AddConstProperty("YIELDRATIO", yieldRatio);
    });
  };
  ZqMaterial* allFast = both("ScintTest Own both, all fast", 1.0);
  ZqMaterial* allSlow = both("ScintTest Own both, all slow", 0.0);
  ZqScintillation process;

  // Delays. Without rise time one number u: -tau ln u. With it, tries of
  // (u1, u2) at t = -tau ln(1 - u1), accepted when u2 <= 1 - exp(-t / rise):
  // the fast try (0.5, 0.5) passes with rise 1 (limit 0.75) but not with the
  // slow rise 5 (limit 0.24); the slow try (0.5, 0.99) fails with rise 5
  // (limit 0.9375) but passes with the fast rise 1, and the slow one then
  // takes its second try (0.25, 0.01).
  const std::vector<double> noRise = {0.7};
  const std::vector<double> fastRise = {0.5, 0.5};
  const std::vector<double> slowRise = {0.5, 0.99, 0.25, 0.01};
  const double fastDelay = -2.0 * std::log(0.7), slowDelay = -20.0 * std::log(0.7);
  const double fastRiseDelay = 2.0 * std::log(2.0), slowRiseDelay = -20.0 * std::log(0.75);
  const double fast = 2.25 * eV, slow = 4.25 * eV; // with the energy number 0.25
  struct Case {
    const char* what;
    const ZqMaterial* material;
    bool useRise;
    const std::vector<double>& delayDraws;
    double energy, delay;
  } cases[] = {
      {"fast only", fastOnly, false, noRise, fast, fastDelay},
      {"fast only, rise", fastOnly, true, fastRise, fast, fastRiseDelay},
      {"slow only", slowOnly, false, noRise, slow, slowDelay},
      {"slow only, rise", slowOnly, true, slowRise, slow, slowRiseDelay},
      {"both, all fast", allFast, false, noRise, fast, fastDelay},
      {"both, all fast, rise", allFast, true, fastRise, fast, fastRiseDelay},
      {"both, all slow", allSlow, false, noRise, slow, slowDelay},
      {"both, all slow, rise", allSlow, true, slowRise, slow, slowRiseDelay},
  };
  for (const Case& c : cases) {
    RecordingExceptionHandler handler;
    process.SetUseRiseTime(c.useRise);
    BoundedEngine engine(1000);
    ScopedEngine use(engine);
    // Poisson at mean 1 (1000 / MeV * 0.001 MeV): 0.5 gives one photon; then
    // energy, cos(theta), phi and polarisation.
    engine.Script({0.5, 0.25, 0.1, 0.3, 0.6});
    for (double u : c.delayDraws) {
      engine.Script({u});
    }
    StepSetup s(ZqNeutron::Definition(), c.material, 0.001);
    ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
    ASSERT_EQ(change->GetNumberOfSecondaries(), 1) << c.what;
    const ZqTrack* photon = change->GetSecondary(0);
    EXPECT_NEAR(EnergyOf(photon), c.energy, 1e-12 * eV) << c.what;
    EXPECT_NEAR(photon->GetGlobalTime(), 1.0 + 10.0 / 150.0 + c.delay, 1e-12) << c.what;
    EXPECT_EQ(engine.Draws(), static_cast<long>(5 + c.delayDraws.size())) << c.what;
    EXPECT_TRUE(handler.Reports().empty()) << c.what;
  }
}

// Many photons of a charged step with the ramp spectrum S = E - 2 eV on
// [2, 4] eV, tabulated every 0.1 eV: fixed-seed distributions against closed
// forms (5 sigma).
TEST(ScintillationTest, PhotonDistributions) {
  std::vector<double> energies, intensities;
  for (int i = 0; i <= 20; ++i) {
    energies.push_back((2.0 + 0.1 * i) * eV);
    intensities.push_back(0.1 * i);
  }
  ZqMaterial* material =
      ScintMaterial("ScintTest Distributions", [&](ZqMaterialPropertiesTable& p) {
        FastOnly(p);
        p.AddProperty("FASTCOMPONENT", energies, intensities);
        p.AddConstProperty("SCINTILLATIONYIELD", 20000.0);
      });
  CLHEP::HepJamesRandom engine(20240611);
  ScopedEngine use(engine);
  ZqScintillation process;
  StepSetup s(ZqMuonMinus::Definition(), material, 1.0);
  ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
  const int n = change->GetNumberOfSecondaries();
  ASSERT_EQ(n, 20000);
  double sumCos = 0.0, sumCos2 = 0.0, sumZ = 0.0, sumDelay = 0.0;
  int lowEnergy = 0;
  for (int i = 0; i < n; ++i) {
    const ZqTrack* photon = change->GetSecondary(i);
    const double e = EnergyOf(photon);
    ASSERT_GE(e, 2 * eV);
    ASSERT_LE(e, 4 * eV);
    lowEnergy += e < 3 * eV;
    const CLHEP::Hep3Vector& d = photon->GetMomentumDirection();
    const CLHEP::Hep3Vector& pol = photon->GetDynamicParticle()->GetPolarization();
    ASSERT_NEAR(pol.mag(), 1.0, 1e-12);
    ASSERT_NEAR(pol.dot(d), 0.0, 1e-12);
    sumCos += d.z();
    sumCos2 += d.z() * d.z();
    const double z = photon->GetPosition().z();
    sumZ += z;
    sumDelay += photon->GetGlobalTime() - 1.0 - z / 150.0;
  }
  // Ramp spectrum: a quarter of the photons below the middle energy.
  EXPECT_NEAR(lowEnergy / double(n), 0.25, 5.0 * std::sqrt(0.25 * 0.75 / n));
  EXPECT_NEAR(sumCos / n, 0.0, 5.0 * std::sqrt(1.0 / 3.0 / n));
  EXPECT_NEAR(sumCos2 / n, 1.0 / 3.0, 5.0 * std::sqrt(4.0 / 45.0 / n));
  EXPECT_NEAR(sumZ / n, 5.0, 5.0 * 10.0 / std::sqrt(12.0 * n)); // uniform along the chord
  EXPECT_NEAR(sumDelay / n, 2.0, 5.0 * 2.0 / std::sqrt(n));     // exponential, tau = 2 ns
}

TEST(ScintillationTest, SampleTimeFollowsTheRiseAndDecayDistribution) {
  ZqScintillation process;
  struct Case {
    double tau1, tau2;
    double tries; // mean number of tries of two draws each
  } cases[] = {
      {0.9, 2.1, 3.0 / 2.1},
      {2.0, 1.0, 3.0},
      {0.01, 5.0, 5.01 / 5.0},
      {300.0, 2.0, 1.0}, // a long rise: drawn as a sum of two exponential times, one try
  };
  const int n = 20000;
  for (const Case& c : cases) {
    CountingEngine engine(977);
    ScopedEngine use(engine);
    double sum = 0.0;
    const double quantiles[] = {0.5 * c.tau2, c.tau2, 3.0 * c.tau2};
    int below[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
      const double t = process.sample_time(c.tau1, c.tau2);
      ASSERT_GE(t, 0.0);
      sum += t;
      for (int k = 0; k < 3; ++k) {
        below[k] += t < quantiles[k];
      }
    }
    // Sum of exponential times of means tau2 and b: mean tau2 + b, variance tau2^2 + b^2.
    const double b = c.tau1 * c.tau2 / (c.tau1 + c.tau2);
    const std::string label = std::to_string(c.tau1) + " " + std::to_string(c.tau2);
    EXPECT_NEAR(sum / n, c.tau2 + b, 5.0 * std::sqrt((c.tau2 * c.tau2 + b * b) / n)) << label;
    for (int k = 0; k < 3; ++k) {
      const double p = RiseDecayCdf(quantiles[k], c.tau1, c.tau2);
      EXPECT_NEAR(below[k] / double(n), p, 5.0 * std::sqrt(p * (1.0 - p) / n)) << label;
    }
    // Two numbers per try; by rejection (tau1 + tau2) / tau2 tries on average
    // (geometric count).
    EXPECT_NEAR(engine.Draws() / (2.0 * n), c.tries, 5.0 * std::sqrt(c.tries * (c.tries - 1.0) / n))
        << label;
  }
}

// Times that no try of the rejection would accept, or that would need too
// many tries, end all the same: no delay for an unusable decay time, the pure
// decay for an unusable rise time (each with one warning), a direct draw for
// a rise time far above the decay time.
TEST(ScintillationTest, SampleTimeEndsForEveryInput) {
  const double ln2 = std::log(2.0);
  struct Case {
    double tau1, tau2;
    long drawsPerCall;
    double time; // with every uniform number 0.5
    bool warned;
  } cases[] = {
      {0.9, 0.0, 0, 0.0, true},
      {0.9, -1.0, 0, 0.0, true},
      {0.9, NAN, 0, 0.0, true},
      {0.9, INFINITY, 0, 0.0, true},
      {NAN, NAN, 0, 0.0, true},
      {-0.5, 2.0, 1, 2.0 * ln2, true},
      {NAN, 2.0, 1, 2.0 * ln2, true},
      {INFINITY, 2.0, 1, 2.0 * ln2, true},
      {-INFINITY, 2.0, 1, 2.0 * ln2, true},
      {1e300, 2.0, 2, 4.0 * ln2, false},
  };
  for (const Case& c : cases) {
    RecordingExceptionHandler handler;
    ZqScintillation fresh;
    BoundedEngine engine(1000);
    ScopedEngine use(engine);
    engine.Script({0.5, 0.5, 0.5, 0.5});
    const std::string label = std::to_string(c.tau1) + " " + std::to_string(c.tau2);
    const double first = fresh.sample_time(c.tau1, c.tau2);
    fresh.sample_time(c.tau1, c.tau2);
    EXPECT_EQ(engine.Draws(), 2 * c.drawsPerCall) << label;
    EXPECT_NEAR(first, c.time, 1e-12) << label;
    EXPECT_EQ(handler.Count("Scint04"), c.warned ? 1 : 0) << label; // once per cause
  }
}

// Rise times are read only when asked for; with them the delay comes from
// sample_time, whose mean lies above the pure decay's.
TEST(ScintillationTest, RiseTimeKeysAndDelays) {
  ZqMaterial* material = ScintMaterial("ScintTest Rise", [](ZqMaterialPropertiesTable& p) {
    FastOnly(p);
    p.AddConstProperty("SCINTILLATIONYIELD", 2000.0);
  });
  for (bool useRise : {false, true}) {
    RecordingExceptionHandler handler;
    ZqScintillation process;
    process.SetUseRiseTime(useRise);
    StepSetup s(ZqProton::Definition(), material, 0.01); // 20 photons
    ASSERT_EQ(process.PostStepDoIt(s.track, s.step)->GetNumberOfSecondaries(), 20);
    EXPECT_EQ(handler.Count("mat202"), useRise ? 1 : 0);
  }
  material->GetMaterialPropertiesTable()->AddConstProperty("FASTSCINTILLATIONRISETIME", 1.0);
  CLHEP::HepJamesRandom engine(4242);
  ScopedEngine use(engine);
  ZqScintillation process;
  process.SetUseRiseTime(true);
  StepSetup s(ZqNeutron::Definition(), material, 10.0); // 20000 photons at x1
  ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
  const int n = change->GetNumberOfSecondaries();
  ASSERT_EQ(n, 20000);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += change->GetSecondary(i)->GetGlobalTime() - 1.0 - 10.0 / 150.0;
  }
  const double b = 1.0 * 2.0 / 3.0;
  EXPECT_NEAR(sum / n, 2.0 + b, 5.0 * std::sqrt((4.0 + b * b) / n));
}

TEST(ScintillationTest, NoPhotonsAndVerboseLines) {
  ZqMaterial* material = ScintMaterial("ScintTest Verbose", FastOnly);
  ZqScintillation process;
  process.SetVerboseLevel(1);
  std::ostringstream captured;
  std::streambuf* old = Zqcout.rdbuf(captured.rdbuf());
  CountingEngine engine;
  ScopedEngine use(engine);
  engine.Script({0.2}); // Poisson(1): 0 photons
  StepSetup none(ZqProton::Definition(), material, 0.001);
  EXPECT_EQ(process.PostStepDoIt(none.track, none.step)->GetDeclaredNumberOfSecondaries(), 0);
  const std::string afterNone = captured.str();
  engine.Script({0.99}); // Poisson(1): 4 photons
  StepSetup some(ZqProton::Definition(), material, 0.001);
  process.PostStepDoIt(some.track, some.step);
  Zqcout.rdbuf(old);
  EXPECT_EQ(afterNone, "");
  EXPECT_NE(captured.str().find("\n Exiting from ZqScintillation::DoIt -- NumberOfSecondaries = " +
                                std::to_string(PoissonQuantile(1.0, 0.99)) + "\n"),
            std::string::npos);
}

TEST(ScintillationTest, StackPhotonsFirstSuspendsTheParent) {
  ZqMaterial* material = ScintMaterial("ScintTest Stack", FastOnly);
  ZqScintillation process;
  process.SetStackPhotonsFirst(true);
  struct Case {
    double u; // Poisson(1) draw: 0.2 gives no photon, 0.5 one
    ZqTrackStatus status, proposed;
  } cases[] = {{0.5, fAlive, fSuspend}, {0.2, fAlive, fAlive}, {0.5, fStopButAlive, fStopButAlive}};
  for (const Case& c : cases) {
    CountingEngine engine;
    ScopedEngine use(engine);
    engine.Script({c.u});
    StepSetup s(ZqProton::Definition(), material, 0.001);
    s.track.SetTrackStatus(c.status);
    EXPECT_EQ(process.PostStepDoIt(s.track, s.step)->GetTrackStatus(), c.proposed);
  }
}

// A particle that stops: no length, no speed, yet finite times at its position.
TEST(ScintillationTest, AtRestGivesFiniteTimes) {
  ZqMaterial* material = ScintMaterial("ScintTest AtRest", FastOnly);
  ZqScintillation process;
  StepSetup s(ZqAlpha::Definition(), material, 0.02, 0.0);
  s.driver.SetSpeeds(0.0, 0.0);
  ZqParticleChange* change = process.AtRestDoIt(s.track, s.step);
  ASSERT_EQ(change->GetNumberOfSecondaries(), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(std::isfinite(change->GetSecondary(i)->GetGlobalTime()));
    EXPECT_GE(change->GetSecondary(i)->GetGlobalTime(), 1.0);
    EXPECT_EQ(change->GetSecondary(i)->GetPosition(), CLHEP::Hep3Vector(0, 0, 0));
  }
}

TEST(ScintillationTest, NonFiniteTracksAndStepsMakeNoPhotonAndOneWarning) {
  ZqMaterial* material = ScintMaterial("ScintTest NonFinite", FastOnly);
  {
    ZqScintillation process;
    StepSetup s(ZqProton::Definition(), material, 1.0);
    ASSERT_GT(process.PostStepDoIt(s.track, s.step)->GetNumberOfSecondaries(), 500);
  }
  std::vector<NonFiniteFault> faults = NonFiniteFaults();
  faults.push_back({"energy deposit", false, [](ZqTrack&, ZqStep& step) {
                      step.SetTotalEnergyDeposit(std::numeric_limits<double>::quiet_NaN());
                    }});
  for (const NonFiniteFault& fault : faults) {
    RecordingExceptionHandler handler;
    ZqScintillation process;
    for (const bool atRest : {false, true}) {
      StepSetup s(ZqProton::Definition(), material, 1.0);
      fault.apply(s.track, s.step);
      ZqParticleChange* change =
          atRest ? process.AtRestDoIt(s.track, s.step) : process.PostStepDoIt(s.track, s.step);
      EXPECT_EQ(change->GetNumberOfSecondaries(), 0) << fault.quantity;
    }
    EXPECT_TRUE(OneGuardWarning(handler, fault.quantity));
  }
}

// Materials the process cannot serve give no photons and one warning each,
// not one per step.
TEST(ScintillationTest, UnservedMaterialsWarnOnce) {
  ZqMaterial* emptyFast = ScintMaterial("ScintTest EmptyEntry", [](ZqMaterialPropertiesTable& p) {
    FastOnly(p);
    p.RemoveProperty("FASTCOMPONENT");
    p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV}, {-1.0, 1.0});
  });
  ZqMaterial* negativeDecay =
      ScintMaterial("ScintTest NegativeDecay", [](ZqMaterialPropertiesTable& p) {
        FastOnly(p);
        p.AddConstProperty("FASTTIMECONSTANT", -3.0);
      });
  ZqMaterial* nanDecay = ScintMaterial("ScintTest NaNDecay", [](ZqMaterialPropertiesTable& p) {
    FastOnly(p);
    p.AddConstProperty("FASTTIMECONSTANT", NAN);
  });
  ZqMaterial* infiniteDecay =
      ScintMaterial("ScintTest InfiniteDecay", [](ZqMaterialPropertiesTable& p) {
        FastOnly(p);
        p.AddConstProperty("FASTTIMECONSTANT", INFINITY);
      });
  ZqScintillation process;
  static int generation = 0; // a fresh name even when the test is repeated
  ZqMaterial* late = ScintMaterial("ScintTest Late " + std::to_string(generation++), FastOnly);
  struct Case {
    const ZqMaterial* material;
    const char* code;
    int photons;
  } cases[] = {{emptyFast, "Scint03", 0},
               {late, "Scint07", 0},
               {negativeDecay, "Scint04", 20},
               {nanDecay, "Scint04", 20},
               {infiniteDecay, "Scint04", 20}};
  for (const Case& c : cases) {
    RecordingExceptionHandler handler;
    for (int step = 0; step < 2; ++step) {
      StepSetup s(ZqProton::Definition(), c.material, 0.02, 0.0);
      ZqParticleChange* change = process.PostStepDoIt(s.track, s.step);
      ASSERT_EQ(change->GetNumberOfSecondaries(), c.photons) << c.code;
      for (int i = 0; i < c.photons; ++i) {
        EXPECT_EQ(change->GetSecondary(i)->GetGlobalTime(), 1.0); // no delay
      }
    }
    EXPECT_EQ(handler.Count(c.code), 1) << c.code;
    EXPECT_EQ(static_cast<int>(handler.Reports().size()), 1) << c.code;
  }
}
