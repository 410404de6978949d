// Scintillation photons: each component's spectrum and times, the photons' distributions, the
// rise-and-decay emission time, and what a step without light, a parent stacked after its photons
// and non-finite input give.
#include "zqxrays/optical/Scintillation.hh"

#include "support/ScintillationFixture.hh"

#include <gtest/gtest.h>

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
