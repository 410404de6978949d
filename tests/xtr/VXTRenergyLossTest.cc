// Tests of the XTR process core: its construction, applicability and media,
// its densities against independent forms (the classic single-boundary
// formula, Klein-Nishina, numerical integration by adaptive Simpson and the
// resonance condition of a regular stack), its guards and refusals, and its
// diagnostic dumps.
#include "support/XTRProbes.hh"

namespace {
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kSpeedOfLight;

TEST(VXTRenergyLossTest, ConstructionReportsTheRadiator) {
  struct Case {
    int plates;
    bool reported;
  };
  for (const Case c : {Case{10, false}, Case{0, true}, Case{-1, false}}) {
    RecordingExceptionHandler handler;
    ConsoleCapture console;
    ZqVXTRenergyLoss process(new ZqLogicalVolume(nullptr, Air(), "Envelope"), Foil(), Air(), 0.02,
                             0.5, c.plates, "XTR");
    EXPECT_EQ(handler.Has("VXTRELoss01"), c.reported) << "plates " << c.plates;
    if (c.reported) {
      EXPECT_EQ(handler.Reports()[0].severity, FatalException);
      EXPECT_EQ(handler.Reports()[0].description, "No plates in X-ray TR radiator");
    }
    EXPECT_DOUBLE_EQ(process.GetRadiatorThickness(), 0.52 * c.plates);
    const std::string text = console.Text();
    EXPECT_NE(text.find("### ZqVXTRenergyLoss: the number of TR radiator plates = " +
                        std::to_string(c.plates) + "\n"),
              std::string::npos);
    if (c.plates == 10) {
      EXPECT_NE(text.find("total radiator thickness = 0.52 cm\n"), std::string::npos);
    }
    EXPECT_NE(text.find("plate material = Polypropylene\n"), std::string::npos);
    EXPECT_NE(text.find("gas material = Air, Dry (near sea level)\n"), std::string::npos);
    // Squared plasma energy 4 pi r_e (hbar c)^2 n_e, printed in eV.
    const double plate2 = ZqPhysicalConstants::kPlasmaCof * Foil()->GetElectronDensity();
    EXPECT_NEAR(process.GetPlatePlasmaEnergy2(), plate2, 1e-15 * plate2);
    std::ostringstream expected;
    expected << "plate plasma energy = " << std::sqrt(plate2) / 1e-6 << " eV\n";
    EXPECT_NE(text.find(expected.str()), std::string::npos);
    EXPECT_NE(text.find("gas plasma energy = "), std::string::npos);
    EXPECT_EQ(process.GetVerboseLevel(), 1);
  }
}

TEST(VXTRenergyLossTest, AppliesToChargedParticlesOnly) {
  RadiatorGeometry geometry;
  auto process = MakeRadiator<XtrProbe>(geometry.envelope);
  EXPECT_FALSE(process->IsApplicable(*ZqNeutron::Neutron()));
  EXPECT_TRUE(process->IsApplicable(*ZqElectron::Electron()));
  EXPECT_TRUE(process->IsApplicable(*ZqAlpha::Alpha()));
}

TEST(VXTRenergyLossTest, SingleInterfaceFactorIsTheClassicBoundaryFormulaWithoutAbsorption) {
  // Without absorption the complex zones are real, hbar c / (E (1/gamma^2 +
  // theta2 + wp^2/E^2)), and the single-interface factor reduces to the
  // textbook boundary density theta2/E (1/(..+wp^2/E^2) - 1/(..+wg^2/E^2))^2.
  // At tens of keV absorption within a zone is tiny (x ~ 1e-4), so the two agree
  // to about x^2.
  RadiatorGeometry geometry;
  auto process = MakeRadiator<XtrProbe>(geometry.envelope);
  for (double energy : {0.02, 0.05}) {
    for (double gamma : {300.0, 3000.0}) {
      for (double theta2 : {1e-7, 1e-5, 1e-4}) {
        const double boundary = process->OneBoundaryXTRNdensity(energy, gamma, theta2);
        const std::complex<double> factor = process->OneInterfaceXTRdEdx(energy, gamma, theta2);
        EXPECT_NEAR(factor.real(), boundary, 1e-5 * boundary)
            << energy << " " << gamma << " " << theta2;
        EXPECT_NEAR(process->GetStackFactor(energy, gamma, theta2), factor.real(), 0.0);
      }
    }
  }
  EXPECT_EQ(process->OneInterfaceXTRdEdx(0.01, 1000.0, 0.0), std::complex<double>(0.0, 0.0));
  EXPECT_EQ(process->OneBoundaryXTRNdensity(0.01, 1000.0, 0.0), 0.0);
  // Same medium on both sides: no radiation.
  auto same = std::make_unique<XtrProbe>(new ZqLogicalVolume(nullptr, Air(), "E"), Air(), Air(),
                                         0.015, 0.2, 10, "Same");
  EXPECT_EQ(same->GetStackFactor(0.01, 1000.0, 1e-5), 0.0);
  EXPECT_EQ(same->OneBoundaryXTRNdensity(0.01, 1000.0, 1e-5), 0.0);
}

TEST(VXTRenergyLossTest, FormationZonesAndAbsorptionProducts) {
  RadiatorGeometry geometry;
  auto process = MakeRadiator<XtrProbe>(geometry.envelope);
  const double energy = 0.008, gamma = 2000.0, theta2 = 3e-6;
  // The plate's plasma frequency shortens its zone below the gas's; the vacuum
  // zone 2 hbar c / (E (1/gamma^2 + theta2)) bounds both.
  const double vacuum = 2 * kHbarc / (energy * (1 / (gamma * gamma) + theta2));
  const double plate = process->GetPlateFormationZone(energy, gamma, theta2);
  const double gas = process->GetGasFormationZone(energy, gamma, theta2);
  EXPECT_LT(plate, gas);
  EXPECT_LT(gas, vacuum);
  EXPECT_NEAR(1 / gas - 1 / vacuum, process->GetGasPlasmaEnergy2() / (2 * kHbarc * energy),
              1e-9 / gas);
  // The complex zone is half the zone damped by absorption: (L/2) / (1 - i L mu / 2).
  const double mu = process->GetPlateLinearPhotoAbs(energy);
  EXPECT_GT(mu, 0.0);
  const std::complex<double> expected = 0.5 * plate / std::complex<double>(1.0, -0.5 * plate * mu);
  EXPECT_NEAR(std::abs(process->GetPlateComplexFZ(energy, gamma, theta2) - expected), 0.0,
              1e-14 * plate);
  EXPECT_NEAR(process->GetPlateZmuProduct(energy, gamma, theta2), plate * mu, 1e-15 * plate * mu);
  EXPECT_NEAR(process->GetGasZmuProduct(energy, gamma, theta2),
              gas * process->GetGasLinearPhotoAbs(energy), 1e-15 * gas);
  const double gasMu = process->GetGasLinearPhotoAbs(energy);
  const std::complex<double> gasExpected =
      0.5 * gas / std::complex<double>(1.0, -0.5 * gas * gasMu);
  EXPECT_NEAR(std::abs(process->GetGasComplexFZ(energy, gamma, theta2) - gasExpected), 0.0,
              1e-14 * gas);
}

// A stack factor of both signs: positive at small angles and high energies.
class SignedStackProbe : public XtrProbe {
public:
  using XtrProbe::XtrProbe;
  double GetStackFactor(double energy, double gamma, double theta2) const override {
    return energy * gamma - 1.0e9 * theta2;
  }
  void SetPoint(double gamma, double energy, double theta2) {
    fGamma = gamma;
    fCurrentEnergy = energy;
    fCurrentAngle2 = theta2;
  }
};

TEST(VXTRenergyLossTest, IntegrandsAreTheStackFactorAtTheWorkingPointClippedAtZero) {
  RadiatorGeometry geometry;
  auto process = MakeRadiator<SignedStackProbe>(geometry.envelope);
  process->SetPoint(1000.0, 0.01, 2e-8); // 10 - 20 < 0 at the working angle
  // Over theta2 at fCurrentEnergy = 0.01 MeV: 10 - 1e9 theta2.
  EXPECT_DOUBLE_EQ(process->SpectralAngleXTRdEdx(4e-9), 10.0 - 4.0);
  EXPECT_EQ(process->SpectralAngleXTRdEdx(2e-8), 0.0);
  // Over energy at fCurrentAngle2 = 2e-8: 1000 E - 20.
  EXPECT_DOUBLE_EQ(process->AngleSpectralXTRdEdx(0.03), 30.0 - 20.0);
  EXPECT_EQ(process->AngleSpectralXTRdEdx(0.01), 0.0);
}

TEST(VXTRenergyLossTest, EnergyOfANodeIntervalIsUniformWithinIt) {
  RadiatorGeometry geometry;
  auto process = MakeRadiator<ConstantStackProbe>(geometry.envelope);
  {
    ConsoleCapture quiet;
    process->BuildPhysicsTable(*ZqElectron::Electron());
  }
  const ZqPhysicsVector& bin = *(*process->GetEnergyTable())(2);
  CountingEngine engine;
  ScopedEngine scoped(engine);
  // Node 0: the vector's first energy, no number drawn.
  EXPECT_EQ(process->GetXTRenergy(2, 0.0, 0), bin.Energy(0));
  EXPECT_EQ(engine.Draws(), 0);
  // Node 3: E_2 + u (E_3 - E_2), one number.
  engine.Script({0.25});
  EXPECT_DOUBLE_EQ(process->GetXTRenergy(2, 0.0, 3),
                   bin.Energy(2) + 0.25 * (bin.Energy(3) - bin.Energy(2)));
  EXPECT_EQ(engine.Draws(), 1);
}

TEST(VXTRenergyLossTest, ComptonCrossSection) {
  // Outside the fit's domain: nothing.
  EXPECT_EQ(ZqVXTRenergyLoss::GetComptonPerAtom(0.01, 0.5), 0.0);
  EXPECT_EQ(ZqVXTRenergyLoss::GetComptonPerAtom(5e-5, 6.0), 0.0);
  EXPECT_EQ(ZqVXTRenergyLoss::GetComptonPerAtom(2e4, 10.0), 0.0);
  // At 1 MeV binding is negligible: Z times the Klein-Nishina cross-section per
  // electron (2 pi r_e^2 [...]) within the fit's accuracy of a few percent.
  const double re = ZqPhysicalConstants::kElectronRadius;
  const double k = 1.0 / ZqPhysicalConstants::kElectronMass;
  const double kn = 2 * kPi * re * re *
                    ((1 + k) / (k * k) * (2 * (1 + k) / (1 + 2 * k) - std::log(1 + 2 * k) / k) +
                     std::log(1 + 2 * k) / (2 * k) - (1 + 3 * k) / ((1 + 2 * k) * (1 + 2 * k)));
  for (double z : {1.0, 6.0, 18.0}) {
    EXPECT_NEAR(ZqVXTRenergyLoss::GetComptonPerAtom(1.0, z), z * kn, 0.03 * z * kn) << z;
  }
  // Continuous where the extrapolation below T0 (40 keV for hydrogen, 15 keV
  // otherwise) joins the fit, and falling towards low energies.
  for (const auto& [z, t0] : {std::pair{1.0, 0.04}, std::pair{6.0, 0.015}}) {
    const double at = ZqVXTRenergyLoss::GetComptonPerAtom(t0, z);
    EXPECT_NEAR(ZqVXTRenergyLoss::GetComptonPerAtom(t0 * (1 - 1e-9), z), at, 1e-7 * at);
    EXPECT_LT(ZqVXTRenergyLoss::GetComptonPerAtom(0.3 * t0, z), at);
  }
  // Attenuation of a material: mean cross-section per electron times electrons per volume.
  RadiatorGeometry geometry;
  auto process = MakeRadiator<XtrProbe>(geometry.envelope);
  const double perElectron = (ZqVXTRenergyLoss::GetComptonPerAtom(0.05, 6.0) +
                              ZqVXTRenergyLoss::GetComptonPerAtom(0.05, 1.0)) /
                             7.0;
  EXPECT_NEAR(process->GetPlateCompton(0.05), perElectron * Foil()->GetElectronDensity(),
              1e-12 * perElectron * Foil()->GetElectronDensity());
}

TEST(VXTRenergyLossTest, IntegratedDensitiesAgreeWithSimpson) {
  RadiatorGeometry geometry;
  auto process = MakeRadiator<XtrProbe>(geometry.envelope);
  const double gamma = 300.0, maxAngle2 = 0.002, energy = 0.01;
  process->SetStudy(gamma, maxAngle2);

  // Over theta2 of the clipped stack factor (photon-number spectrum).
  const double spectral =
      Simpson([&](double v) { return std::max(0.0, process->GetStackFactor(energy, gamma, v)); },
              0.0, maxAngle2, 1e-10);
  EXPECT_NEAR(process->SpectralXTRdEdx(energy), spectral, 1e-6 * spectral);
  EXPECT_EQ(process->CurrentEnergy(), energy);

  // Single-boundary density times the stack factor, over theta2 and over energy.
  const auto product = [&](double e, double v) {
    return process->OneBoundaryXTRNdensity(e, gamma, v) * process->GetStackFactor(e, gamma, v);
  };
  const double overAngle =
      Simpson([&](double v) { return product(energy, v); }, 0.0, maxAngle2, 1e-10);
  EXPECT_NEAR(process->XTRNSpectralDensity(energy), overAngle, 1e-6 * overAngle);
  const double theta2 = 2e-5;
  const double overEnergy =
      Simpson([&](double e) { return product(e, theta2); }, 0.001, 0.1, 1e-10);
  EXPECT_NEAR(process->XTRNAngleDensity(theta2), overEnergy, 1e-4 * overEnergy);
  EXPECT_EQ(process->CurrentAngle2(), theta2);

  // No angular range, nothing to integrate.
  process->SetStudy(gamma, 0.0);
  EXPECT_EQ(process->SpectralXTRdEdx(energy), 0.0);
  EXPECT_EQ(process->XTRNSpectralDensity(energy), 0.0);
}

TEST(VXTRenergyLossTest, ResonanceDensityAndAngleVectors) {
  RadiatorGeometry geometry;
  auto process = MakeRadiator<XtrProbe>(geometry.envelope);
  auto triple = MakeRadiator<XtrProbe>(new ZqLogicalVolume(nullptr, Air(), "E3"), "X", 300);
  const double gamma = 2000.0;
  process->SetStudy(gamma, 0.001);
  triple->SetStudy(gamma, 0.001);
  EXPECT_EQ(process->AngleXTRdEdx(0.0), 0.0);
  for (double theta2 : {1e-6, 1e-5}) {
    const double one = process->AngleXTRdEdx(theta2);
    EXPECT_GT(one, 0.0);
    EXPECT_NEAR(triple->AngleXTRdEdx(theta2), 3.0 * one, 1e-12 * one);
  }
  // A window without resonance energy: nothing.
  process->SetEnergyWindow(0.5, 0.5000001);
  EXPECT_EQ(process->AngleXTRdEdx(1e-5), 0.0);

  // Resonance angle vector: order k of node i >= 1 sits where the phase
  // difference over one period, a/Zp + b/Zg, is 2 pi k.
  const double energy = 0.012;
  std::unique_ptr<ZqPhysicsFreeVector> v(triple->GetAngleVector(energy, 6));
  ASSERT_EQ(v->GetVectorLength(), 6u);
  EXPECT_EQ(v->Energy(0), 0.0);
  EXPECT_EQ((*v)(5), 0.0);
  double previousOrder = 0.0;
  for (std::size_t i = 1; i < 6; ++i) {
    const double t2 = v->Energy(i);
    const double phase = 0.015 / triple->GetPlateFormationZone(energy, gamma, t2) +
                         0.2 / triple->GetGasFormationZone(energy, gamma, t2);
    const double order = phase / (2 * kPi);
    EXPECT_NEAR(order, std::round(order), 1e-8) << i;
    if (i > 1) {
      EXPECT_NEAR(order - previousOrder, 1.0, 1e-8);
    }
    previousOrder = order;
    EXPECT_LE((*v)(i), (*v)(i - 1));
  }
  // n = 2 keeps half the lowest order's weight; n = 3 adds it once in full below.
  std::unique_ptr<ZqPhysicsFreeVector> two(triple->GetAngleVector(energy, 2));
  std::unique_ptr<ZqPhysicsFreeVector> three(triple->GetAngleVector(energy, 3));
  EXPECT_EQ((*two)(1), 0.0);
  EXPECT_EQ(two->Energy(1), three->Energy(1));
  EXPECT_NEAR((*two)(0), 0.5 * (*three)(1), 1e-15 * (*three)(1));
  EXPECT_NEAR((*three)(0), 1.5 * (*three)(1), 1e-15 * (*three)(1));
}

TEST(VXTRenergyLossTest, NonFiniteTracksAndStepsMakeNoPhotonAndOneWarning) {
  // Inside the envelope above the tables' threshold, where every call emits
  // one photon, through every fault; one warning for the process.
  RadiatorGeometry g;
  auto process = MakeRadiator<ConstantStackProbe>(g.envelope);
  {
    ConsoleCapture quiet;
    process->BuildPhysicsTable(*ZqElectron::Electron());
  }
  RecordingExceptionHandler handler;
  const std::vector<NonFiniteFault> faults = NonFiniteFaults();
  for (const NonFiniteFault& fault : faults) {
    auto step = g.Step(ZqElectron::Electron(), 3000.0);
    fault.apply(step->GetTrack(), step->GetStep());
    process->ForgetLorentzFactor();
    ZqForceCondition condition;
    if (fault.seenWithoutStep) {
      EXPECT_EQ(process->GetMeanFreePath(step->GetTrack(), 0.0, &condition), DBL_MAX)
          << fault.quantity;
    }
    EXPECT_EQ(step->PostStepDoIt(*process)->GetNumberOfSecondaries(), 0) << fault.quantity;
  }
  EXPECT_TRUE(OneGuardWarning(handler, faults.front().quantity));
  auto step = g.Step(ZqElectron::Electron(), 3000.0);
  ZqForceCondition condition;
  EXPECT_LT(process->GetMeanFreePath(step->GetTrack(), 0.0, &condition), DBL_MAX);
  EXPECT_EQ(step->PostStepDoIt(*process)->GetNumberOfSecondaries(), 1);
}

TEST(VXTRenergyLossTest, TableBuildReportsOneStepPerLorentzFactorBinOfEachTable) {
  RadiatorGeometry g;
  auto process = MakeRadiator<ConstantStackProbe>(g.envelope);
  std::vector<std::pair<int, int>> calls;
  process->SetTableProgress([&](int done, int total) { calls.emplace_back(done, total); });
  for (const bool angles : {false, true}) {
    calls.clear();
    process->SetAngleDistribution(angles);
    {
      ConsoleCapture quiet;
      process->BuildPhysicsTable(*ZqElectron::Electron());
    }
    const int total = process->TotBin() * (angles ? 2 : 1);
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(total + 1)) << angles;
    for (int i = 0; i <= total; ++i) {
      EXPECT_EQ(calls[i], std::make_pair(i, total)) << angles;
    }
  }
  // Tables built one by one are no build of BuildPhysicsTable: nothing reported.
  calls.clear();
  {
    ConsoleCapture quiet;
    process->BuildEnergyTable();
  }
  EXPECT_TRUE(calls.empty());
}

TEST(VXTRenergyLossTest, ResonanceAngleTablesAreASettingNotAName) {
  // A name never changes the physics: a process named like a regular stack
  // integrates its stack factor unless it is asked for resonance tables, and
  // any name takes them when asked.
  struct Case {
    const char* name;
    bool resonance;
  };
  for (const Case c : {Case{"RegularXTRmodel", false}, Case{"TranspRegXTRadiator", false},
                       Case{"front radiator", true}}) {
    auto process =
        MakeRadiator<ConstantStackProbe>(new ZqLogicalVolume(nullptr, Air(), "E"), c.name);
    EXPECT_FALSE(process->GetResonanceAngleTables()) << c.name;
    process->SetResonanceAngleTables(c.resonance);
    ConsoleCapture console;
    process->BuildAngleForEnergyBank();
    ASSERT_EQ(process->GetAngleTableBank().size(), 50u);
    const ZqPhysicsVector* v = (*process->GetAngleTableBank()[3])(7);
    EXPECT_EQ(dynamic_cast<const ZqPhysicsFreeVector*>(v) != nullptr, c.resonance) << c.name;
    EXPECT_EQ(dynamic_cast<const ZqPhysicsLinearVector*>(v) != nullptr, !c.resonance);
    EXPECT_EQ((*v)(49), 0.0);
    EXPECT_EQ(process->GetGamma(), 0.0);
  }
}

TEST(VXTRenergyLossTest, RefusalsAndLateAngleRequests) {
  RecordingExceptionHandler handler;
  RadiatorGeometry g;
  auto process = MakeRadiator<ConstantStackProbe>(g.envelope);
  // No tables yet: no dump, no step limit, no photon.
  ScratchDirectory scratch("xtr-refusals");
  process->GetNumberOfPhotons();
  EXPECT_TRUE(handler.Has("VXTRELoss02"));
  EXPECT_FALSE(std::ifstream("numberE.dat").good());
  ZqForceCondition condition;
  EXPECT_EQ(
      process->GetMeanFreePath(g.Step(ZqElectron::Electron(), 1e3)->GetTrack(), 0, &condition),
      DBL_MAX);
  auto step = g.Step(ZqElectron::Electron(), 1e3);
  EXPECT_EQ(step->PostStepDoIt(*process)->GetNumberOfSecondaries(), 0);

  // A neutral particle is reported and still gets tables; angles requested
  // afterwards stay Gaussian (the bank is empty) with a warning.
  {
    ConsoleCapture quiet;
    process->BuildPhysicsTable(*ZqNeutron::Neutron());
  }
  EXPECT_TRUE(handler.Has("Notification"));
  ASSERT_NE(process->GetEnergyTable(), nullptr);
  process->SetAngleDistribution(true);
  EXPECT_TRUE(handler.Has("VXTRELoss03"));
  EXPECT_TRUE(process->GetAngleTableBank().empty());
  auto next = g.Step(ZqElectron::Electron(), 1e3);
  ZqParticleChange* change = next->PostStepDoIt(*process);
  ASSERT_EQ(change->GetNumberOfSecondaries(), 1);
  EXPECT_LE(change->GetSecondary(0)->GetMomentumDirection().theta(), 0.1);
}

TEST(VXTRenergyLossTest, DiagnosticDumps) {
  ScratchDirectory scratch("xtr-dumps");
  RadiatorGeometry g;
  auto process = MakeRadiator<ConstantStackProbe>(g.envelope);
  {
    ConsoleCapture quiet;
    process->BuildPhysicsTable(*ZqElectron::Electron());
  }
  ConsoleCapture console;
  process->GetPlateZmuProduct();
  process->GetNumberOfPhotons();
  EXPECT_EQ(console.Text(), "energy, keV\tZmu for plate\n");

  const std::vector<std::string> zmu = ReadLines("plateZmu.dat");
  ASSERT_EQ(zmu.size(), 100u);
  for (int i : {0, 41, 99}) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%e\t\t%e", i + 1.0,
                  process->GetPlateZmuProduct(0.001 * (i + 1), 1e4, 1e-8));
    EXPECT_EQ(zmu[i], expected);
  }
  const std::vector<std::string> number = ReadLines("numberE.dat");
  ASSERT_EQ(number.size(), 50u);
  char first[64];
  std::snprintf(first, sizeof first, "%e\t\t%e", 1e5 / kProtonMass + 1,
                (*(*process->GetEnergyTable())(0))(0));
  EXPECT_EQ(number[0], first);
  EXPECT_TRUE(std::ifstream("numberAng.dat").good());
  EXPECT_TRUE(ReadLines("numberAng.dat").empty());

  // Verbosity 2 echoes each Zmu row on one console line; 0 leaves the file empty.
  process->SetVerboseLevel(2);
  process->GetGasZmuProduct();
  EXPECT_EQ(ReadLines("gasZmu.dat").size(), 100u);
  const std::string echo = console.Text();
  EXPECT_NE(echo.find("Zmu for gas\n1\t"), std::string::npos);
  EXPECT_EQ(std::count(echo.begin(), echo.end(), '\n'), 2);
  process->SetVerboseLevel(0);
  process->GetGasZmuProduct();
  EXPECT_TRUE(std::ifstream("gasZmu.dat").good());
  EXPECT_TRUE(ReadLines("gasZmu.dat").empty());
}
} // namespace
