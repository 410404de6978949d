// Cerenkov photons: the draws of the rejection loops in order, the emission point along the step,
// the cone around the chord, the Frank-Tamm spectrum of many photons, the parent suspended after
// its photons, and the verbose lines.
#include "zqxrays/optical/Cerenkov.hh"

#include "support/CerenkovFixture.hh"

#include <gtest/gtest.h>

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
