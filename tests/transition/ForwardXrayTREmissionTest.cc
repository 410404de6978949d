// Tests of forward X-ray transition radiation at boundaries: where it emits,
// and how many photons of which energies and angles its tables give, drawn
// from scripted and from real engines, for crossings and for the stand-alone
// energy sampler.
#include "support/ForwardXrayTRFixture.hh"

namespace {
TEST_F(ForwardXrayTRTest, EmitsOnlyAtBoundariesBetweenTabulatedMediaOfRadiatingStates) {
  Interfaces g;
  CountingEngine engine;
  ScopedEngine scoped(engine);
  struct Case {
    const char* what;
    const ZqPVPlacement* from;
    const ZqPVPlacement* to;
    const ZqParticleDefinition* particle;
    double tkin; // MeV
    ZqStepStatus status;
    double length; // mm
  };
  const auto* e = ZqElectron::Definition();
  const Case cases[] = {
      {"step ends inside a volume", &g.foilPlacement, &g.worldPlacement, e, 5e4, fAlongStepDoItProc,
       0.5},
      {"world boundary", &g.foilPlacement, &g.worldPlacement, e, 5e4, fWorldBoundary, 0.5},
      {"step below half the surface tolerance", &g.foilPlacement, &g.worldPlacement, e, 5e4,
       fGeomBoundary, 4e-10},
      {"same couple", &g.worldPlacement, &g.worldPlacement, e, 5e4, fGeomBoundary, 0.5},
      {"two gases", &g.worldPlacement, &g.vapourPlacement, e, 5e4, fGeomBoundary, 0.5},
      {"solid into liquid", &g.foilPlacement, &g.waterPlacement, e, 5e4, fGeomBoundary, 0.5},
      {"liquid into solid", &g.waterPlacement, &g.foilPlacement, e, 5e4, fGeomBoundary, 0.5},
      {"neither medium tabulated", &g.waterPlacement, &g.vapourPlacement, e, 5e4, fGeomBoundary,
       0.5},
      {"neutral", &g.foilPlacement, &g.worldPlacement, ZqNeutron::Definition(), 1e9, fGeomBoundary,
       0.5},
      {"below the Lorentz-factor grid", &g.foilPlacement, &g.worldPlacement, e, 50.0, fGeomBoundary,
       0.5},
  };
  for (const Case& c : cases) {
    auto crossing = g.Cross(c.from, c.to, c.particle, c.tkin, c.status, c.length);
    engine.ResetCount();
    const ZqParticleChange* change = crossing->PostStepDoIt(*fProcess);
    EXPECT_EQ(change->GetNumberOfSecondaries(), 0) << c.what;
    EXPECT_EQ(change->GetEnergy(), c.tkin) << c.what;
    EXPECT_EQ(engine.Draws(), 0) << c.what;
  }
  // A tabulated medium against a third one of another state does radiate (the
  // solid-liquid pair aside): foil into vapour passes every rule. One Poisson
  // draw, scripted to give at least one photon.
  auto crossing = g.Cross(&g.foilPlacement, &g.vapourPlacement, e, 5e4);
  engine.ResetCount();
  engine.Script({0.999999});
  EXPECT_GE(crossing->PostStepDoIt(*fProcess)->GetNumberOfSecondaries(), 1);
}

TEST(ForwardXrayTRSetupTest, NonFiniteTracksAndStepsMakeNoPhotonAndOneWarning) {
  // The radiating crossing of the test above, through every fault, with a
  // Poisson draw that would give photons; one warning for the process.
  Interfaces g;
  ForwardProbe process(Foil()->GetName(), Air()->GetName(), "ForwardXrayTRNonFinite");
  CountingEngine engine;
  ScopedEngine scoped(engine);
  RecordingExceptionHandler handler;
  const std::vector<NonFiniteFault> faults = NonFiniteFaults();
  for (const NonFiniteFault& fault : faults) {
    auto crossing = g.Cross(&g.foilPlacement, &g.vapourPlacement, ZqElectron::Definition(), 5e4);
    fault.apply(crossing->GetTrack(), crossing->GetStep());
    engine.Script({0.999999});
    EXPECT_EQ(crossing->PostStepDoIt(process)->GetNumberOfSecondaries(), 0) << fault.quantity;
  }
  EXPECT_TRUE(OneGuardWarning(handler, faults.front().quantity));
  auto crossing = g.Cross(&g.foilPlacement, &g.vapourPlacement, ZqElectron::Definition(), 5e4);
  engine.Script({0.999999});
  EXPECT_GE(crossing->PostStepDoIt(process)->GetNumberOfSecondaries(), 1);
}

TEST_F(ForwardXrayTRTest, PhotonCountsEnergiesAndAnglesFollowTheTables) {
  Interfaces g;
  CountingEngine engine(4242);
  ScopedEngine scoped(engine);
  const int bins = ZqForwardXrayTR::fTotBin;
  const double w1 = PlasmaEnergy(Foil());
  const double w2 = PlasmaEnergy(Air());
  const ZqPhysicsVector& energies =
      *(*fProcess->GetEnergyIntegralTable())[static_cast<std::size_t>(bins - 1)];
  const ZqPhysicsVector& angles =
      *(*fProcess->GetAngleIntegralTable())[static_cast<std::size_t>(bins - 1)];
  // Above the top grid node (T_p about 9.2e7 MeV for a 50 GeV e-) the last bin
  // alone is used: the mean is the classic count averaged over both windows.
  const double gamma = BinGamma(*fProcess, bins - 1);
  const std::size_t last = static_cast<std::size_t>(ZqForwardXrayTR::fBinTR - 1);
  const double unitMean =
      0.5 * (ClassicCount(gamma, w1, w2, 0.001, energies.Energy(last), 0.0, angles.GetMaxEnergy()) +
             ClassicCount(gamma, w1, w2, 0.001, 0.1, 0.0, angles.Energy(last)));
  // Expected photon energy: the interval between nodes j - 1 and j is chosen
  // with probability (value(j-1) - value(j)) / total, and the energy is uniform
  // within it.
  double meanEnergy = 0.0;
  for (std::size_t j = 1; j <= last; ++j) {
    meanEnergy += 0.5 * (energies.Energy(j - 1) + energies.Energy(j)) *
                  (energies[j - 1] - energies[j]) / energies[0];
  }

  struct Case {
    const char* what;
    const ZqParticleDefinition* particle;
    double charge;
    int drawsPerCount; // uniform numbers of the Poisson count
    int crossings;
  };
  const ZqParticleDefinition* heavy = Charged("trCharge50", kProtonMass, 50.0);
  for (const Case& c : {Case{"e-", ZqElectron::Definition(), 1.0, 1, 40000},
                        Case{"alpha", ZqAlpha::Definition(), 2.0, 1, 20000},
                        Case{"charge 50", heavy, 50.0, 2, 200}}) {
    SCOPED_TRACE(c.what);
    // Same Lorentz factor for every particle: 50 GeV electron equivalent.
    const double tkin = 5e4 / ZqElectron::Definition()->GetPDGMass() * c.particle->GetPDGMass();
    const CLHEP::Hep3Vector direction = CLHEP::Hep3Vector(0.3, -0.2, 0.9).unit();
    long photons = 0;
    double energySum = 0.0;
    engine.ResetCount();
    for (int i = 0; i < c.crossings; ++i) {
      const bool intoFoil = i % 2 == 1; // both directions of crossing
      auto crossing = intoFoil ? g.Cross(&g.worldPlacement, &g.foilPlacement, c.particle, tkin,
                                         fGeomBoundary, 0.5, direction)
                               : g.Cross(&g.foilPlacement, &g.worldPlacement, c.particle, tkin,
                                         fGeomBoundary, 0.5, direction);
      const ZqParticleChange* change = crossing->PostStepDoIt(*fProcess);
      double emitted = 0.0;
      for (int n = 0; n < change->GetNumberOfSecondaries(); ++n) {
        const ZqDynamicParticle* photon = change->GetSecondary(n)->GetDynamicParticle();
        ASSERT_EQ(photon->GetDefinition(), ZqGamma::Definition());
        const double theta = photon->GetMomentumDirection().angle(direction);
        ASSERT_LE(theta * theta, angles.GetMaxEnergy() * (1 + 1e-9));
        ASSERT_GE(photon->GetKineticEnergy(), 0.001 * (1 - 1e-12));
        ASSERT_LE(photon->GetKineticEnergy(), 0.1);
        emitted += photon->GetKineticEnergy();
      }
      // Energy conservation; the particle keeps its direction.
      ASSERT_NEAR(tkin - change->GetEnergy(), emitted, 1e-9 * tkin);
      ASSERT_LT((change->GetMomentumDirection() - direction).mag(), 1e-15);
      photons += change->GetNumberOfSecondaries();
      energySum += emitted;
    }
    // Per crossing: the Poisson count, then three numbers per photon.
    EXPECT_EQ(engine.Draws(), c.drawsPerCount * c.crossings + 3 * photons);
    const double mean = c.charge * c.charge * unitMean;
    const double sigma = std::sqrt(mean / c.crossings);
    EXPECT_NEAR(static_cast<double>(photons) / c.crossings, mean, 5.0 * sigma);
    // Mean photon energy within 5 sigma (energies spread over at most 0.1 MeV).
    EXPECT_NEAR(energySum / photons, meanEnergy, 5.0 * 0.1 / std::sqrt(photons));
  }
}

// Inside the grid a crossing interpolates the tables of the two bins around the
// particle; above it the top bin serves alone. Scripted draws: the Poisson
// number just below and just above the probability of no photon pins the mean,
// then one photon whose energy and squared angle must be the inverse of the
// interpolated cumulative tables at r1 and r2, with the azimuth 2 pi r3.
TEST_F(ForwardXrayTRTest, ScriptedDrawsInvertTheInterpolatedTablesInsideAndAboveTheGrid) {
  Interfaces g;
  CountingEngine engine;
  ScopedEngine scoped(engine);
  const ZqPhysicsLogVector& grid = *fProcess->GetProtonEnergyGrid();
  const int bins = ZqForwardXrayTR::fTotBin;
  struct Case {
    const char* what;
    const ZqParticleDefinition* particle;
    double charge;
    int node;     // grid node below the particle
    double share; // of the way to the next node; negative: T_p of 1e9 MeV, above the grid
    bool intoFoil;
  };
  const ZqParticleDefinition* e = ZqElectron::Definition();
  // Bins 30 and 31 lie where the largest theta2 is (100 / gamma)^2, so their
  // angle grids differ as well as their counts.
  for (const Case& c :
       {Case{"e- inside, foil into air", e, 1.0, 30, 0.3, false},
        Case{"e- inside, air into foil", e, 1.0, 30, 0.3, true},
        Case{"alpha in the lowest bin", ZqAlpha::Definition(), 2.0, 0, 0.8, false},
        Case{"proton above the grid", ZqProton::Definition(), 1.0, bins - 1, -1.0, false}}) {
    SCOPED_TRACE(c.what);
    const bool above = c.share < 0.0;
    const auto node = static_cast<std::size_t>(c.node);
    const double protonTkin =
        above ? 1e9 : grid.Energy(node) + c.share * (grid.Energy(node + 1) - grid.Energy(node));
    const double tkin = protonTkin * c.particle->GetPDGMass() / kProtonMass;
    const int from = CoupleIndex(c.intoFoil ? Air() : Foil());
    const int to = CoupleIndex(c.intoFoil ? Foil() : Air());
    const std::size_t t = (from <= to ? 0 : bins) + node;
    const double w2 = above ? 0.0 : c.share;
    const Cumulative energies(*fProcess->GetEnergyIntegralTable(), t, 1.0 - w2, w2);
    const Cumulative angles(*fProcess->GetAngleIntegralTable(), t, 1.0 - w2, w2);
    const double mean = c.charge * c.charge * 0.5 * (energies.Total() + angles.Total());
    const auto cross = [&]() {
      return c.intoFoil ? g.Cross(&g.worldPlacement, &g.foilPlacement, c.particle, tkin)
                        : g.Cross(&g.foilPlacement, &g.worldPlacement, c.particle, tkin);
    };

    auto crossing = cross();
    engine.Script({std::exp(-mean) * (1.0 - 1e-9)});
    engine.ResetCount();
    EXPECT_EQ(crossing->PostStepDoIt(*fProcess)->GetNumberOfSecondaries(), 0);
    EXPECT_EQ(engine.Draws(), 1);
    struct Draws {
      double r1, r2;
    };
    // From the first node intervals (r near 1: low energies, small angles) to the last ones.
    for (const Draws& d : {Draws{0.999, 0.9995}, Draws{0.6, 0.5}, Draws{0.03, 0.02}}) {
      crossing = cross();
      engine.Script({std::exp(-mean) * (1.0 + 1e-9), d.r1, d.r2, 0.25});
      engine.ResetCount();
      const ZqParticleChange* change = crossing->PostStepDoIt(*fProcess);
      ASSERT_EQ(change->GetNumberOfSecondaries(), 1) << "r1 " << d.r1;
      EXPECT_EQ(engine.Draws(), 4);
      const ZqDynamicParticle* photon = change->GetSecondary(0)->GetDynamicParticle();
      const double energy = energies.Inverse(d.r1);
      EXPECT_NEAR(photon->GetKineticEnergy(), energy, 1e-12 * energy) << "r1 " << d.r1;
      EXPECT_NEAR(change->GetEnergy(), tkin - photon->GetKineticEnergy(), 1e-12 * tkin);
      const double theta2 = angles.Inverse(d.r2);
      const CLHEP::Hep3Vector& direction = photon->GetMomentumDirection();
      EXPECT_NEAR(Theta2FromZ(direction), theta2, 1e-9 * theta2) << "r2 " << d.r2;
      EXPECT_NEAR(direction.x(), 0.0, 1e-15); // azimuth pi / 2
      EXPECT_GT(direction.y(), 0.0);
    }
  }
}

// Sampled at evenly spaced draws, the mean photon energy and the mean squared
// angle are those of the classic density over each table's window, to the
// accuracy of a count linear between nodes. In the lowest bin the angle grid
// resolves the density (1/gamma^2 is four node intervals).
TEST_F(ForwardXrayTRTest, EvenlySpacedDrawsGiveTheMeanEnergyAndAngleOfTheDensity) {
  Interfaces g;
  CountingEngine engine;
  ScopedEngine scoped(engine);
  const double protonTkin = fProcess->GetProtonEnergyGrid()->Energy(0) * (1.0 + 1e-12);
  const double tkin = protonTkin * ZqElectron::Definition()->GetPDGMass() / kProtonMass;
  const int from = CoupleIndex(Foil());
  const int to = CoupleIndex(Air());
  const std::size_t t = from <= to ? 0 : ZqForwardXrayTR::fTotBin;
  const Cumulative energies(*fProcess->GetEnergyIntegralTable(), t, 1.0, 0.0);
  const Cumulative angles(*fProcess->GetAngleIntegralTable(), t, 1.0, 0.0);
  const double onePhoton = std::exp(-0.5 * (energies.Total() + angles.Total())) * (1.0 + 1e-6);
  const int draws = 2000;
  double energySum = 0.0;
  double theta2Sum = 0.0;
  for (int i = 0; i < draws; ++i) {
    const double r = (i + 0.5) / draws;
    auto crossing = g.Cross(&g.foilPlacement, &g.worldPlacement, ZqElectron::Definition(), tkin);
    engine.Script({onePhoton, r, r, 0.5});
    const ZqParticleChange* change = crossing->PostStepDoIt(*fProcess);
    ASSERT_EQ(change->GetNumberOfSecondaries(), 1);
    const ZqDynamicParticle* photon = change->GetSecondary(0)->GetDynamicParticle();
    energySum += photon->GetKineticEnergy();
    theta2Sum += Theta2FromZ(photon->GetMomentumDirection());
  }
  const double gamma = BinGamma(*fProcess, 0);
  const double w1 = PlasmaEnergy(Foil());
  const double w2 = PlasmaEnergy(Air());
  const double lastEnergy = energies.abscissa.back();
  const double maxAngle2 = (*fProcess->GetAngleIntegralTable())[t]->GetMaxEnergy();
  const double lastAngle2 = angles.abscissa.back();
  const double meanEnergy = ClassicCount(gamma, w1, w2, 0.001, lastEnergy, 0.0, maxAngle2,
                                         [](double energy, double) { return energy; }) /
                            ClassicCount(gamma, w1, w2, 0.001, lastEnergy, 0.0, maxAngle2);
  const double meanTheta2 = ClassicCount(gamma, w1, w2, 0.001, 0.1, 0.0, lastAngle2,
                                         [](double, double theta2) { return theta2; }) /
                            ClassicCount(gamma, w1, w2, 0.001, 0.1, 0.0, lastAngle2);
  // Energy nodes 10 % apart under a spectrum falling as a power of E leave a
  // count linear in E about 0.2 % high on the mean; the node energies above or
  // below each interval would be off by about 5 %.
  EXPECT_NEAR(energySum / draws, meanEnergy, 4e-3 * meanEnergy);
  EXPECT_NEAR(theta2Sum / draws, meanTheta2, 1e-4 * meanTheta2);
}

TEST_F(ForwardXrayTRTest, StandAloneEnergySamplerRefusesIndicesOutsideItsTables) {
  RecordingExceptionHandler reports;
  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  const int n = static_cast<int>(couples->GetTableSize());
  ASSERT_GE(n, 3);
  const int foil = CoupleIndex(Foil());
  const int air = CoupleIndex(Air());
  ZqForwardXrayTR nameOnly("NoMedia");
  struct Case {
    const char* what;
    const ZqForwardXrayTR* process;
    int iFrom, iTo, iTkin;
    int warnings;
  };
  for (const Case& c :
       {Case{"same couple", fProcess, foil, foil, 10, 0},
        Case{"below the grid", fProcess, foil, air, 0, 0},
        Case{"no such couple", fProcess, n, air, 10, 1},
        Case{"bin above the grid", fProcess, foil, air, 51, 1},
        // With more than two couples the pair index runs past the tables.
        Case{"pair index", fProcess, std::max(foil, air), std::min(foil, air), 10, 1},
        Case{"no tables", &nameOnly, std::max(foil, air), std::min(foil, air), 10, 1}}) {
    reports.Clear();
    EXPECT_EQ(c.process->GetEnergyTR(c.iFrom, c.iTo, c.iTkin), 0.0) << c.what;
    EXPECT_EQ(reports.Count("ForwardXrayTR05"), c.warnings) << c.what;
  }
  EXPECT_EQ(fProcess->GetThetaTR(foil, air, 10), 0.0);
}

// Couples 0 and 1 address entries iTkin - 1 and iTkin whatever the couples
// table holds; the sampler weights them equally. Scripted draws: the Poisson
// number just below the probability of no photon pins the mean, one between
// the probabilities of at most one and at most two photons gives two photons,
// each taking one draw for its energy.
TEST_F(ForwardXrayTRTest, StandAloneEnergySamplerWeightsItsTwoBinsEqually) {
  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  const ZqMaterial* m0 = couples->GetMaterialCutsCouple(0)->GetMaterial();
  const ZqMaterial* m1 = couples->GetMaterialCutsCouple(1)->GetMaterial();
  const int s0 = m0->GetState();
  const int s1 = m1->GetState();
  if (s0 == s1 || (s0 == kStateSolid && s1 == kStateLiquid) ||
      (s0 == kStateLiquid && s1 == kStateSolid)) {
    GTEST_SKIP() << "couples 0 and 1 (" << m0->GetName() << ", " << m1->GetName()
                 << ") do not radiate: run this test on its own, as ctest does";
  }
  CountingEngine engine;
  ScopedEngine scoped(engine);
  const int bins = ZqForwardXrayTR::fTotBin;
  struct Case {
    int iTkin;
    double w1, w2;
    const char* printed;
  };
  for (const Case& c : {Case{31, 0.5, 0.5, "It is still OK in GetEnergyTR(int,int,int)\n"},
                        Case{bins, 1.0, 0.0, ""}}) {
    SCOPED_TRACE(c.iTkin);
    const Cumulative energies(*fProcess->GetEnergyIntegralTable(),
                              static_cast<std::size_t>(c.iTkin - 1), c.w1, c.w2);
    const double mean = energies.Total();
    const double none = std::exp(-mean);
    engine.Script({none * (1.0 - 1e-9)});
    EXPECT_EQ(fProcess->GetEnergyTR(0, 1, c.iTkin), 0.0);
    ConsoleCapture console;
    engine.Script({none * (1.0 + mean + 0.25 * mean * mean), 0.999, 0.4});
    engine.ResetCount();
    const double sum = energies.Inverse(0.999) + energies.Inverse(0.4);
    EXPECT_NEAR(fProcess->GetEnergyTR(0, 1, c.iTkin), sum, 1e-12 * sum);
    EXPECT_EQ(engine.Draws(), 3);
    EXPECT_EQ(console.Text(), c.printed);
  }
}
} // namespace
