// Tests of forward X-ray transition radiation: its densities and their closed
// forms against the classic single-interface formula integrated by adaptive
// Simpson quadrature, its tables of both crossings and their set-up.
#include "support/ForwardXrayTRFixture.hh"
#include "zqxrays/transition/ForwardXrayTRIntegrals.hh"

namespace {
TEST_F(ForwardXrayTRTest, AntiderivativesAgreeWithNumericalIntegralsOfTheDensity) {
  ForwardProbe& p = *fProcess;
  const double w1 = PlasmaEnergy(Foil());
  const double w2 = PlasmaEnergy(Air());
  EXPECT_NEAR(w1, 20.6e-6, 5e-3 * 20.6e-6); // published plasma energy of polypropylene
  EXPECT_NEAR(std::sqrt(ZqForwardXrayTR::fPlasmaCof * Air()->GetElectronDensity()), w2, 1e-6 * w2);
  struct Case {
    double gamma, energy, theta2Low, theta2High; // over theta2
  };
  for (const Case& c : {Case{107.6, 0.002, 0.0, 1e-3}, Case{2.0e3, 0.01, 1e-7, 5e-5},
                        Case{1.0e5, 0.05, 0.0, 5e-6}, Case{3.0e4, 0.09, 2e-8, 3e-7}}) {
    p.SetMedia(c.gamma, w1, w2);
    const double exact =
        Integral([&](double v) { return ClassicDensity(c.energy, v, c.gamma, w1, w2); },
                 c.theta2Low, c.theta2High, 1e-11);
    EXPECT_NEAR(p.AngleInterval(c.energy, c.theta2Low, c.theta2High), exact, 1e-7 * exact)
        << "gamma " << c.gamma << " E " << c.energy;
  }
  struct EnergyCase {
    double gamma, energy1, energy2, theta2; // over energy
  };
  for (const EnergyCase& c :
       {EnergyCase{107.6, 0.001, 0.1, 1e-4}, EnergyCase{2.0e3, 0.002, 0.03, 1e-6},
        EnergyCase{1.0e5, 0.001, 0.1, 2e-6}, EnergyCase{3.0e4, 0.02, 0.05, 5e-8}}) {
    p.SetMedia(c.gamma, w1, w2);
    const double exact =
        LogIntegral([&](double e) { return ClassicDensity(e, c.theta2, c.gamma, w1, w2); },
                    c.energy1, c.energy2, 1e-11);
    EXPECT_NEAR(p.EnergyInterval(c.energy1, c.energy2, c.theta2), exact, 1e-7 * exact)
        << "gamma " << c.gamma << " theta2 " << c.theta2;
  }
  // No radiation straight ahead, nor between media of equal plasma energy.
  EXPECT_EQ(p.SpectralAngleTRdensity(0.01, 0.0), 0.0);
  p.SetMedia(1e4, w1, w1);
  EXPECT_EQ(p.SpectralAngleTRdensity(0.01, 1e-6), 0.0);
  EXPECT_EQ(p.AngleInterval(0.01, 0.0, 1e-6), 0.0);
  EXPECT_EQ(p.EnergyInterval(0.001, 0.1, 1e-6), 0.0);
}

TEST_F(ForwardXrayTRTest, TablesAreCumulativePhotonCountsForBothDirections) {
  const ZqForwardXrayTR& p = *fProcess;
  const int bins = ZqForwardXrayTR::fTotBin;
  const int nodes = ZqForwardXrayTR::fBinTR;
  for (const ZqPhysicsTable* table : {p.GetEnergyIntegralTable(), p.GetAngleIntegralTable()}) {
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->size(), static_cast<std::size_t>(2 * bins));
    for (std::size_t t = 0; t < table->size(); ++t) {
      const ZqPhysicsVector& v = *(*table)[t];
      ASSERT_GE(v.GetVectorLength(), static_cast<std::size_t>(nodes));
      EXPECT_EQ(v[static_cast<std::size_t>(nodes - 1)], 0.0) << "entry " << t;
      EXPECT_GT(v[0], 0.0) << "entry " << t;
      for (int m = 1; m < nodes; ++m) {
        ASSERT_LE(v[static_cast<std::size_t>(m)], v[static_cast<std::size_t>(m - 1)])
            << "entry " << t << " node " << m;
      }
      // The single-interface density is symmetric in the two media.
      const std::size_t mirror = t < static_cast<std::size_t>(bins) ? t + bins : t - bins;
      EXPECT_NEAR(v[0], (*(*table)[mirror])[0], 1e-12 * v[0]);
    }
  }
  // Largest theta2 of a bin: (100 / gamma)^2 within [5e-6, 1e-3].
  struct Case {
    int bin;
    double maxAngle2;
  };
  for (const Case& c :
       {Case{0, 1e-3}, Case{25, 1e4 / std::pow(BinGamma(p, 25), 2)}, Case{bins - 1, 5e-6}}) {
    EXPECT_NEAR((*p.GetAngleIntegralTable())[static_cast<std::size_t>(c.bin)]->GetMaxEnergy(),
                c.maxAngle2, 1e-12 * c.maxAngle2)
        << "bin " << c.bin;
  }
  // The effective range that the header and the README state: the tables stop
  // at the node before the last.
  EXPECT_NEAR((*p.GetEnergyIntegralTable())[0]->Energy(static_cast<std::size_t>(nodes - 1)),
              0.0912011, 1e-7);
  EXPECT_NEAR(BinGamma(p, 0), 107.58, 0.005);
  EXPECT_NEAR(BinGamma(p, bins - 1), 92827.3, 0.05);
  // Cumulative counts against the classic formula integrated over each node's
  // window: the energy table from its node up to node fBinTR - 1 over all theta2
  // of the bin, the angle table likewise in theta2 over all photon energies. At
  // large gamma the angle density peaks near 1/gamma^2, far inside the first
  // theta2 node interval, so node 0 against node 1 shows whether it is resolved.
  const double w1 = PlasmaEnergy(Foil());
  const double w2 = PlasmaEnergy(Air());
  const auto last = static_cast<std::size_t>(nodes - 1);
  for (int k : {0, 30, bins - 1}) {
    const ZqPhysicsVector& energies = *(*p.GetEnergyIntegralTable())[static_cast<std::size_t>(k)];
    const ZqPhysicsVector& angles = *(*p.GetAngleIntegralTable())[static_cast<std::size_t>(k)];
    const double gamma = BinGamma(p, k);
    for (std::size_t m : {0, 1, 24}) {
      const double energyCount = ClassicCount(gamma, w1, w2, energies.Energy(m),
                                              energies.Energy(last), 0.0, angles.GetMaxEnergy());
      const double angleCount =
          ClassicCount(gamma, w1, w2, 0.001, 0.1, angles.Energy(m), angles.Energy(last));
      EXPECT_NEAR(energies[m], energyCount, 2e-6 * energyCount) << "bin " << k << " node " << m;
      EXPECT_NEAR(angles[m], angleCount, 2e-6 * angleCount) << "bin " << k << " node " << m;
    }
  }
}

// The tables against the straightforward evaluation of the same rules: every
// node of three bins in both directions summed here from the antiderivatives,
// SpectralDensity over theta2 and AngleDensity over energy, with plain calls.
TEST_F(ForwardXrayTRTest, TablesEqualTheStraightforwardEvaluationOfTheirSums) {
  ForwardProbe probe("StraightforwardSums");
  const bool foilFirst = CoupleIndex(Foil()) < CoupleIndex(Air());
  const double foil = ZqForwardXrayTR::fPlasmaCof * Foil()->GetElectronDensity();
  const double air = ZqForwardXrayTR::fPlasmaCof * Air()->GetElectronDensity();
  const int bins = ZqForwardXrayTR::fTotBin;
  const auto last = static_cast<std::size_t>(ZqForwardXrayTR::fBinTR - 1);
  for (int entry : {0, 24, bins - 1, bins, bins + 24, 2 * bins - 1}) {
    const bool lowerFirst = entry < bins; // from the couple of lower index
    const bool leavesFoil = lowerFirst == foilFirst;
    const ZqPhysicsVector& energies =
        *(*fProcess->GetEnergyIntegralTable())[static_cast<std::size_t>(entry)];
    const ZqPhysicsVector& angles =
        *(*fProcess->GetAngleIntegralTable())[static_cast<std::size_t>(entry)];
    const double gamma = BinGamma(*fProcess, entry % bins);
    const double maxAngle2 = std::clamp(1e4 / (gamma * gamma), 5e-6, 1e-3);
    probe.SetBin(gamma, leavesFoil ? foil : air, leavesFoil ? air : foil, maxAngle2);
    const double emin = ZqForwardXrayTR::fTheMinEnergyTR;
    const double emax = ZqForwardXrayTR::fTheMaxEnergyTR;
    double energySum = 0.0;
    double angleSum = 0.0;
    for (std::size_t m = last; m-- > 0;) {
      energySum += ZqForwardXrayTR::fCofTR * ForwardProbe::Simpson(
                                                 [&](double e) {
                                                   return probe.SpectralDensity(e, maxAngle2) -
                                                          probe.SpectralDensity(e, 0.0);
                                                 },
                                                 energies.Energy(m), energies.Energy(m + 1));
      // In u = ln((theta2 + 1/gamma^2) / (low + 1/gamma^2)), as the table does.
      const double low = angles.Energy(m);
      const double base = low + 1.0 / (gamma * gamma);
      angleSum +=
          ZqForwardXrayTR::fCofTR *
          ForwardProbe::Simpson(
              [&](double u) {
                const double theta2 = low + base * std::expm1(u);
                return (probe.AngleDensity(emax, theta2) - probe.AngleDensity(emin, theta2)) *
                       base * std::exp(u);
              },
              0.0, std::log1p((angles.Energy(m + 1) - low) / base));
      EXPECT_NEAR(energies[m], energySum, 1e-12 * energySum) << "entry " << entry << " node " << m;
      EXPECT_NEAR(angles[m], angleSum, 1e-12 * angleSum) << "entry " << entry << " node " << m;
    }
  }
}

// The energy integral at fixed theta2 against the density integrated to 20
// digits, in each regime of its evaluation: media far apart (a large step in
// the pair integral), a moderate step, media close together (a short step),
// energies far below the media's scale, a medium without electrons, and a
// narrow window. The difference of AngleDensity misses the third and fourth
// by 1e-9 and 1e-10 and gives no number for the fifth.
TEST(ForwardXrayTRSumTest, EnergyIntervalsKeepTheirDigitsInEveryRegime) {
  ForwardProbe p("EnergyIntervals");
  struct Case {
    double energy1, energy2, gamma, w1, w2, theta2;
    double exact;
  };
  for (const Case& c : {Case{0.001, 0.1, 1e4, 20.6e-6, 0.7e-6, 2e-8, 49815634.813917528699},
                        Case{0.001, 0.1, 1e2, 20.6e-6, 0.7e-6, 1e-3, 19.727883473636415565},
                        Case{0.01, 0.02, 1e3, 20e-6, 20.2e-6, 1e-6, 3.9723668597853137451},
                        Case{0.001, 0.004, 1e3, 20e-6, 21e-6, 1e-6, 2.8303608679665308511},
                        Case{0.002, 0.05, 5e3, 20.6e-6, 0.0, 1e-7, 13742212.813101888502},
                        Case{0.03, 0.0301, 1e5, 20.6e-6, 0.7e-6, 1e-9, 1224726.6406686019249}}) {
    p.SetMedia(c.gamma, c.w1, c.w2);
    EXPECT_NEAR(p.EnergyInterval(c.energy1, c.energy2, c.theta2), c.exact, 1e-13 * c.exact)
        << "gamma " << c.gamma << " E " << c.energy1 << " to " << c.energy2;
    // Swapped bounds and swapped media.
    EXPECT_NEAR(p.EnergyInterval(c.energy2, c.energy1, c.theta2), -c.exact, 1e-13 * c.exact);
    p.SetMedia(c.gamma, c.w2, c.w1);
    EXPECT_NEAR(p.EnergyInterval(c.energy1, c.energy2, c.theta2), c.exact, 1e-13 * c.exact);
  }
}

// The batched counts from theta2 = 0 that the energy table sums are those of
// the scalar closed form, bit for bit, over the table's photon energies and
// beyond, for a gas against a foil either way, against vacuum, and for equal
// media (no photons); odd counts leave partial vector registers.
TEST(ForwardXrayTRSumTest, BatchedAngleCountsAreTheScalarOnesBitForBit) {
  using Integrals = ZqForwardXrayTRIntegrals;
  std::vector<double> energies;
  for (int i = 0; i < 203; ++i) {
    energies.push_back(1e-4 * std::pow(10.0, 3.5 * i / 202.0)); // 0.1 keV to 316 keV
  }
  struct Media {
    double s1, s2;
  };
  for (const double gamma : {10.0, 1e3, 1e5}) {
    const double inverseGamma2 = 1.0 / (gamma * gamma);
    const double maxAngle2 = std::clamp(1e4 / (gamma * gamma), 5e-6, 1e-3);
    for (const Media m : {Media{4.2e-10, 5.1e-13}, Media{5.1e-13, 4.2e-10}, Media{4.2e-10, 0.0},
                          Media{2e-11, 2e-11}}) {
      for (const std::size_t count : {energies.size(), std::size_t{5}}) {
        std::vector<double> counts(count);
        Integrals::AngleCountsFromZero(energies.data(), inverseGamma2, m.s1, m.s2, maxAngle2,
                                       counts.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
          EXPECT_EQ(counts[i], Integrals::AngleCountFromZero(energies[i], inverseGamma2, m.s1, m.s2,
                                                             maxAngle2))
              << "gamma " << gamma << " s1 " << m.s1 << " s2 " << m.s2 << " E " << energies[i];
        }
      }
    }
  }
}

// The batched energy counts that the angle table sums are those of the scalar
// form, bit for bit, in every regime of the pair integral (the squared angles
// run from 0 over 14 decades, so that points fall on each branch).
TEST(ForwardXrayTRSumTest, BatchedEnergyCountsAreTheScalarOnesBitForBit) {
  using Integrals = ZqForwardXrayTRIntegrals;
  std::vector<double> theta2{0.0};
  for (int i = 0; i < 200; ++i) {
    theta2.push_back(1e-16 * std::pow(10.0, 14.0 * i / 199.0));
  }
  struct Case {
    double energy1, energy2, gamma, w1, w2; // MeV, -, plasma energies in MeV
  };
  for (const Case& c :
       {Case{0.001, 0.1, 1e4, 20.6e-6, 0.7e-6}, Case{0.001, 0.1, 1e6, 0.7e-6, 0.0},
        Case{0.01, 0.02, 1e3, 20e-6, 20.2e-6}, Case{0.1, 0.001, 1e2, 20.6e-6, 0.7e-6},
        Case{0.001, 0.004, 1e3, 20e-6, 20e-6}, Case{1e-5, 2e-5, 1e5, 20.6e-6, 0.7e-6}}) {
    const double inverseGamma2 = 1.0 / (c.gamma * c.gamma);
    const double s1 = c.w1 * c.w1;
    const double s2 = c.w2 * c.w2;
    std::vector<double> counts(theta2.size());
    Integrals::EnergyCounts(inverseGamma2, s1, s2, c.energy1, c.energy2, theta2.data(),
                            counts.data(), counts.size());
    for (std::size_t i = 0; i < theta2.size(); ++i) {
      EXPECT_EQ(counts[i],
                Integrals::EnergyCount(inverseGamma2, s1, s2, c.energy1, c.energy2, theta2[i]))
          << "gamma " << c.gamma << " E " << c.energy1 << " to " << c.energy2 << " theta2 "
          << theta2[i];
    }
  }
}

// The sums of the angle table over one theta2 node interval, for media whose
// densities peak far inside the first interval, above all a gas against
// vacuum, whose peak lies near 1/gamma^2 for every photon energy.
TEST(ForwardXrayTRSumTest, AngleSumsResolveThePeakAtLargeLorentzFactors) {
  ForwardProbe p("AngleSums");
  const double foil = PlasmaEnergy(Foil());
  const double air = PlasmaEnergy(Air());
  const double xenon = PlasmaEnergy(Xenon());
  // Hydrogen at 1e-25 g/cm3 stands for vacuum.
  static const ZqMaterial* const galactic =
      ZqMaterial::BuildFromFormula("TRVacuum", "H2", 1e-25 * CLHEP::g / CLHEP::cm3, kStateGas);
  const double vacuum = PlasmaEnergy(galactic);
  struct Case {
    const char* what;
    double gamma, w1, w2;
    double maxAngle2; // rad^2, the bin's largest theta2
  };
  for (const Case& c :
       {Case{"foil/air, lowest bin", 107.6, foil, air, 1e-3},
        Case{"foil/air, top bin", 92827.0, foil, air, 5e-6},
        Case{"xenon/vacuum, middle bin", 6717.0, xenon, vacuum, 1e4 / (6717.0 * 6717.0)},
        Case{"xenon/vacuum, top bin", 92827.0, xenon, vacuum, 5e-6}}) {
    p.SetMedia(c.gamma, c.w1, c.w2);
    p.SetWindow(0.001, 0.1, c.maxAngle2);
    const double step = c.maxAngle2 / 50; // node interval of the angle vectors
    for (int m : {0, 1, 20}) {
      const double low = m * step;
      const double exact = ClassicCount(c.gamma, c.w1, c.w2, 0.001, 0.1, low, low + step);
      const double sum = ZqForwardXrayTR::fCofTR * p.AngleSum(low, low + step);
      EXPECT_NEAR(sum, exact, 2e-6 * exact) << c.what << ", interval " << m;
    }
  }
}

TEST(ForwardXrayTRSetupTest, TableBuildReportsOneStepPerBinAndCrossing) {
  Interfaces volumes;
  std::vector<std::pair<int, int>> calls;
  const ZqForwardXrayTR process(Foil()->GetName(), Air()->GetName(), "ForwardXrayTRProgress",
                                [&](int done, int total) { calls.emplace_back(done, total); });
  const int total = 2 * ZqForwardXrayTR::fTotBin;
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(total + 1));
  for (int i = 0; i <= total; ++i) {
    EXPECT_EQ(calls[i], std::make_pair(i, total));
  }
}

TEST(ForwardXrayTRSetupTest, MaterialNamesMustMatchExactly) {
  Interfaces g;
  RecordingExceptionHandler reports;
  struct Case {
    const char* first;
    const char* second;
    const char* code;
  };
  for (const Case& c : {Case{"polypropylene", "Air, Dry (near sea level)", "ForwardXrayTR01"},
                        Case{"Polypropylene", "Air, Dry (near sea level) ", "ForwardXrayTR02"}}) {
    reports.Clear();
    ZqForwardXrayTR process(c.first, c.second, "Misnamed");
    ASSERT_EQ(reports.Reports().size(), 1u) << c.code;
    EXPECT_EQ(reports.Reports()[0].code, c.code);
    EXPECT_EQ(reports.Reports()[0].severity, JustWarning);
    EXPECT_EQ(reports.Reports()[0].origin, "ZqForwardXrayTR::ZqForwardXrayTR");
    EXPECT_EQ(process.GetEnergyIntegralTable(), nullptr);
    EXPECT_EQ(process.GetAngleIntegralTable(), nullptr);
  }
  // Without tables a crossing that would radiate emits nothing, draws nothing
  // and is reported once.
  CountingEngine engine;
  ScopedEngine scoped(engine);
  ZqForwardXrayTR process("Polypropylene", "Nowhere", "Misnamed");
  reports.Clear();
  for (int i = 0; i < 3; ++i) {
    auto crossing = g.Cross(&g.foilPlacement, &g.worldPlacement, ZqElectron::Definition(), 5e4);
    EXPECT_EQ(crossing->PostStepDoIt(process)->GetNumberOfSecondaries(), 0);
  }
  EXPECT_EQ(reports.Count("ForwardXrayTR04"), 1);
  EXPECT_EQ(engine.Draws(), 0);
}

TEST(ForwardXrayTRSetupTest, UnusableSettingsBuildNoTablesAndRebuildsReplaceTables) {
  Interfaces g;
  RecordingExceptionHandler reports;
  const double saved = ZqForwardXrayTR::fTheMinEnergyTR;
  ZqForwardXrayTR::fTheMinEnergyTR = -1.0; // a log grid from 0 is impossible
  ZqForwardXrayTR process(Foil()->GetName(), Air()->GetName(), "BadWindow");
  ZqForwardXrayTR::fTheMinEnergyTR = saved;
  EXPECT_EQ(reports.Count("ForwardXrayTR03"), 1);
  EXPECT_EQ(process.GetEnergyIntegralTable(), nullptr);
  // A later build with sound settings makes the tables (the address sanitizer
  // checks that nothing of an earlier build leaks).
  process.BuildXrayTRtables();
  process.BuildXrayTRtables();
  ASSERT_NE(process.GetEnergyIntegralTable(), nullptr);
  EXPECT_EQ(process.GetEnergyIntegralTable()->size(), 100u);
}
} // namespace
