#include "zqxrays/optical/Cerenkov.hh"

#include "support/CerenkovFixture.hh"

#include <gtest/gtest.h>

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
