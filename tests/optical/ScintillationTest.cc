// Scintillation light and Birks saturation: the spectrum integrals, the yield
// model (constant, Birks-reduced, by particle type), the photon count and its
// split into components, and one photon scripted draw by draw.
#include "zqxrays/optical/Scintillation.hh"

#include "support/ScintillationFixture.hh"

#include <gtest/gtest.h>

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
