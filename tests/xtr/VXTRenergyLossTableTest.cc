// Tests of the XTR process core's tables, step limitation and emission, on a
// stack factor whose tables differ from one Lorentz-factor bin to the next and
// from one photon energy to the next, and are known in closed form; scripted
// draws then pin every sampled photon. Emission at the envelope's exit and the
// cap of the emission angle use the probe of a constant stack factor.
#include "support/XTRProbes.hh"

namespace {
using ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kSpeedOfLight;

constexpr double kCofTR = ZqPhysicalConstants::kFineStructure / kPi;
constexpr double kThickness = 0.215 * 100; // mm, the stack of MakeRadiator

// S = K (1 + h x)(1 + h x theta2 / V) with x = E / 100 keV and h = gamma / 1000:
// the spectrum hardens and the angles widen with the Lorentz factor and the
// photon energy. Every table is a polynomial that the quadratures integrate
// exactly.
class ShapedStackProbe : public XtrProbe {
public:
  static constexpr double kStack = 2.0e4; // 1/MeV
  static constexpr double kAngle = 0.001; // rad^2
  using XtrProbe::XtrProbe;
  double GetStackFactor(double energy, double gamma, double varAngle) const override {
    const double hx = Hardness(gamma, energy);
    return kStack * (1.0 + hx) * (1.0 + hx * varAngle / kAngle);
  }
  static double Hardness(double gamma, double energy) { return gamma / 1000.0 * energy / 0.1; }
  // S integrated over theta2 from v0 to v1.
  static double OverAngle(double gamma, double energy, double v0, double v1) {
    const double hx = Hardness(gamma, energy);
    return kStack * (1.0 + hx) * ((v1 - v0) + hx * (v1 * v1 - v0 * v0) / (2.0 * kAngle));
  }
  // S integrated over theta2 from 0 to the limit and over energy from e0 to e1.
  static double OverAngleAndEnergy(double gamma, double limit, double e0, double e1) {
    const double h = gamma / 1000.0;
    const double c = h * limit / (2.0 * kAngle);
    const auto primitive = [&](double e) {
      const double x = e / 0.1;
      return 0.1 * (x + (h + c) * x * x / 2.0 + h * c * x * x * x / 3.0);
    };
    return kStack * limit * (primitive(e1) - primitive(e0));
  }
};

// The grids written out: Lorentz-factor bins at proton kinetic energies
// log-spaced from 1e5 to 1e8 MeV in 50 steps, and photon-energy nodes
// log-spaced from 1 to 100 keV in 50 steps; the tables use nodes 0 to 49 of both.
double ProtonTkin(int i) {
  return 1e5 * std::pow(1000.0, i / 50.0);
}
double BinGamma(int i) {
  return 1.0 + ProtonTkin(i) / kProtonMass;
}
double PhotonNode(int j) {
  return 0.001 * std::pow(100.0, j / 50.0);
}
// theta2 limit of bin i: c / gamma^2 clamped to [0.001, 0.01].
double AngleLimit(int i, double c) {
  return std::min(0.01, std::max(0.001, c / (BinGamma(i) * BinGamma(i))));
}
// Photons per mm above node j of the energy table of bin i.
double EnergyTableValue(int i, int j) {
  return kCofTR / kThickness *
         ShapedStackProbe::OverAngleAndEnergy(BinGamma(i), AngleLimit(i, 2500.0), PhotonNode(j),
                                              PhotonNode(49));
}
// theta2 of node m of the numerical angle vectors of bin i, and the vector's
// value there at photon-energy node j.
double AngleNode(int i, int m) {
  return AngleLimit(i, 2500.0) * m / 50.0;
}
double AngleTableValue(int i, int j, int m) {
  return ShapedStackProbe::OverAngle(BinGamma(i), PhotonNode(j), AngleNode(i, m), AngleNode(i, 49));
}

// The two bins around a proton-equivalent kinetic energy and their weights,
// linear in it; above the grid the last bin alone.
struct Blend {
  int lower;
  int upper;
  double w1;
  double w2;
  double Value(int j) const {
    return w1 * EnergyTableValue(lower, j) + w2 * EnergyTableValue(upper, j);
  }
};
Blend BlendAt(double tp) {
  int upper = 0;
  while (upper < 50 && ProtonTkin(upper) <= tp) {
    ++upper;
  }
  if (upper == 50) {
    return {49, 49, 1.0, 0.0};
  }
  const double t1 = ProtonTkin(upper - 1);
  const double t2 = ProtonTkin(upper);
  return {upper - 1, upper, (t2 - tp) / (t2 - t1), (tp - t1) / (t2 - t1)};
}

// The photon that draws u1 (energy interval), u2 (energy within it) and u3
// (angle) must get: the first interval whose blended cumulative value falls
// to u1 times the total, a uniform energy in it, and the inverse of the
// piecewise-linear cumulative angle table of the bin above the particle at the
// first photon-energy node above the energy.
struct Emission {
  double energy;
  double theta2;
};
Emission ExpectedEmission(double tp, double u1, double u2, double u3) {
  const Blend blend = BlendAt(tp);
  const double target = blend.Value(0) * u1;
  int j = 0;
  while (j < 49 && blend.Value(j) > target) {
    ++j;
  }
  const double energy =
      j == 0 ? PhotonNode(0) : PhotonNode(j - 1) + (PhotonNode(j) - PhotonNode(j - 1)) * u2;
  const int bin = blend.upper;
  int node = 0;
  while (node < 49 && PhotonNode(node) <= energy) {
    ++node;
  }
  const double angleTarget = AngleTableValue(bin, node, 0) * u3;
  int m = 0;
  while (m < 49 && AngleTableValue(bin, node, m) > angleTarget) {
    ++m;
  }
  if (m == 0) {
    return {energy, 0.0};
  }
  const double x1 = AngleNode(bin, m - 1);
  const double x2 = AngleNode(bin, m);
  const double y1 = AngleTableValue(bin, node, m - 1);
  const double y2 = AngleTableValue(bin, node, m);
  return {energy, x1 + (angleTarget - y1) * (x2 - x1) / (y2 - y1)};
}

// An electron of the given proton-equivalent kinetic energy.
double ElectronTkin(double tp) {
  return tp * ZqElectron::Electron()->GetPDGMass() / kProtonMass;
}
} // namespace

class VXTRenergyLossTableTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    fGeometry = new RadiatorGeometry();
    fProcess = MakeRadiator<ShapedStackProbe>(fGeometry->envelope).release();
    ConsoleCapture console;
    fProcess->SetAngleDistribution(true);
    fProcess->BuildPhysicsTable(*ZqElectron::Electron());
    fBuildLog = new std::string(console.Text());
  }
  static void TearDownTestSuite() {
    delete fProcess;
    delete fGeometry;
    delete fBuildLog;
  }
  void SetUp() override { fProcess->ForgetLorentzFactor(); }

  static RadiatorGeometry* fGeometry;
  static ShapedStackProbe* fProcess;
  static std::string* fBuildLog;
};
RadiatorGeometry* VXTRenergyLossTableTest::fGeometry = nullptr;
ShapedStackProbe* VXTRenergyLossTableTest::fProcess = nullptr;
std::string* VXTRenergyLossTableTest::fBuildLog = nullptr;

TEST_F(VXTRenergyLossTableTest, EnergyTableIsCumulativeFromTheTop) {
  // Node j of bin i holds alpha/pi times the integral of S over theta2 up to
  // the bin's limit and over energy from E_j to the last node, per mm.
  const ZqPhysicsTable& table = *fProcess->GetEnergyTable();
  ASSERT_EQ(table.size(), 50u);
  for (int i : {0, 12, 13, 25, 49}) {
    const ZqPhysicsVector& v = *table(i);
    for (int j : {0, 17, 48, 49}) {
      EXPECT_NEAR(v(j), EnergyTableValue(i, j), 1e-12 * EnergyTableValue(i, 0)) << i << " " << j;
      EXPECT_NEAR(v.Energy(j), PhotonNode(j), 1e-15) << j;
    }
    EXPECT_EQ(v(49), 0.0);
    EXPECT_EQ(v.Energy(0), 0.001);
  }
  // The tables end at 91.2 keV and at Lorentz factor 92 827.
  EXPECT_NEAR(table(0)->Energy(49), 0.0912011, 1e-7);
  EXPECT_NEAR(1 + fProcess->GetProtonEnergyGrid()->Energy(49) / kProtonMass, 92827.0, 0.5);
  // The theta2 limit 2500/gamma^2 is clamped to 0.01 at the lowest Lorentz
  // factor (107.6) and to 0.001 above 1581; in between it is not clamped.
  EXPECT_EQ(AngleLimit(0, 2500.0), 0.01);
  EXPECT_EQ(AngleLimit(49, 2500.0), 0.001);
  EXPECT_GT(AngleLimit(12, 2500.0), AngleLimit(13, 2500.0));
  EXPECT_GT(AngleLimit(13, 2500.0), 0.001);
  EXPECT_LT(AngleLimit(12, 2500.0), 0.01);
  EXPECT_EQ(fProcess->GetGamma(), 0.0);
  EXPECT_NE(fBuildLog->find("\nLorentz Factor\tXTR photon number\n\n"), std::string::npos);
  EXPECT_NE(fBuildLog->find("Build angle for energy distribution according the current "
                            "radiator\n"),
            std::string::npos);
  EXPECT_NE(fBuildLog->find("total time for build X-ray TR energy loss tables = "),
            std::string::npos);
  EXPECT_EQ(Zqcout.precision(), 6);
}

TEST_F(VXTRenergyLossTableTest, NumericalAngleBankIsCumulativeInTheta2) {
  // The probe is no regular stack: every vector is a linear theta2 grid up to
  // the bin's limit holding the integral of S from each node to the last.
  const auto& bank = fProcess->GetAngleTableBank();
  ASSERT_EQ(bank.size(), 50u);
  for (int i : {0, 12, 30, 49}) {
    for (int j : {0, 20, 49}) {
      const auto* v = dynamic_cast<const ZqPhysicsLinearVector*>((*bank[i])(j));
      ASSERT_NE(v, nullptr);
      EXPECT_NEAR(v->GetMaxEnergy(), AngleLimit(i, 2500.0), 1e-15);
      for (int m : {0, 20, 48}) {
        EXPECT_NEAR(v->Energy(m), AngleNode(i, m), 1e-15);
        EXPECT_NEAR((*v)(m), AngleTableValue(i, j, m), 1e-12 * AngleTableValue(i, j, 0))
            << i << " " << j << " " << m;
      }
      EXPECT_EQ((*v)(49), 0.0);
    }
  }
}

TEST_F(VXTRenergyLossTableTest, GlobalAngleTableUsesTheNarrowLimit) {
  fProcess->BuildGlobalAngleTable();
  const ZqPhysicsTable& table = *fProcess->GetGlobalAngleTable();
  ASSERT_EQ(table.size(), 50u);
  // 25/gamma^2 is 0.00216 at the lowest Lorentz factor and clamped to 0.001 above 158.
  EXPECT_NEAR(AngleLimit(0, 25.0), 25.0 / std::pow(1 + 1e5 / kProtonMass, 2), 1e-15);
  for (int i : {0, 5, 49}) {
    EXPECT_NEAR(table(i)->GetMaxEnergy(), AngleLimit(i, 25.0), 1e-15);
    EXPECT_EQ((*table(i))(49), 0.0);
    EXPECT_GE((*table(i))(0), (*table(i))(1));
  }
  EXPECT_EQ(fProcess->GetGamma(), 0.0);
}

TEST_F(VXTRenergyLossTableTest, MeanFreePathFollowsTheTableAndItsCache) {
  ZqForceCondition condition = Forced;
  RadiatorGeometry& g = *fGeometry;
  const ZqParticleDefinition* electron = ZqElectron::Electron();
  const double me = electron->GetPDGMass();
  // Outside the envelope, and below the lowest Lorentz factor: never.
  EXPECT_EQ(fProcess->GetMeanFreePath(g.Step(electron, 1000.0, false)->GetTrack(), 0, &condition),
            DBL_MAX);
  EXPECT_EQ(condition, NotForced);
  EXPECT_EQ(fProcess->GetMeanFreePath(g.Step(electron, 50.0)->GetTrack(), 0, &condition), DBL_MAX);
  EXPECT_LT(fProcess->GetMeanFreePath(g.Step(electron, 60.0)->GetTrack(), 0, &condition), DBL_MAX);

  // A fifth of the way (in proton kinetic energy) from bin 20 to bin 21, and
  // above the grid, where the last bin serves alone.
  for (const auto& [tp, expected] :
       {std::pair{0.8 * ProtonTkin(20) + 0.2 * ProtonTkin(21),
                  0.8 * EnergyTableValue(20, 0) + 0.2 * EnergyTableValue(21, 0)},
        std::pair{2e8, EnergyTableValue(49, 0)}}) {
    fProcess->ForgetLorentzFactor();
    const double lambda =
        fProcess->GetMeanFreePath(g.Step(electron, ElectronTkin(tp))->GetTrack(), 0, &condition);
    EXPECT_NEAR(lambda, 1 / expected, 1e-12 / expected) << tp;
  }
  // Above the grid the mean free path no longer changes with energy.
  fProcess->ForgetLorentzFactor();
  const double high = fProcess->GetMeanFreePath(g.Step(electron, 1e6)->GetTrack(), 0, &condition);
  fProcess->ForgetLorentzFactor();
  EXPECT_EQ(fProcess->GetMeanFreePath(g.Step(electron, 1e7)->GetTrack(), 0, &condition), high);

  // The cache holds within 5 % of the Lorentz factor.
  struct Step {
    double gamma;
    bool same;
  };
  fProcess->ForgetLorentzFactor();
  const double first =
      fProcess->GetMeanFreePath(g.Step(electron, 999 * me)->GetTrack(), 0, &condition);
  for (const Step s : {Step{1040, true}, Step{1060, false}}) {
    fProcess->ForgetLorentzFactor();
    fProcess->GetMeanFreePath(g.Step(electron, 999 * me)->GetTrack(), 0, &condition);
    const double next =
        fProcess->GetMeanFreePath(g.Step(electron, (s.gamma - 1) * me)->GetTrack(), 0, &condition);
    EXPECT_EQ(next == first, s.same) << s.gamma;
  }

  // Charge 2 at the same Lorentz factor: four times the photons.
  fProcess->ForgetLorentzFactor();
  const double proton =
      fProcess->GetMeanFreePath(g.Step(ZqProton::Proton(), 2e5)->GetTrack(), 0, &condition);
  fProcess->ForgetLorentzFactor();
  const double alphaMass = ZqAlpha::Alpha()->GetPDGMass();
  const double alpha = fProcess->GetMeanFreePath(
      g.Step(ZqAlpha::Alpha(), 2e5 * alphaMass / ZqProton::Proton()->GetPDGMass())->GetTrack(), 0,
      &condition);
  EXPECT_NEAR(alpha, proton / 4, 1e-12 * proton);
  // ... unless a particle within 5 % left its value in the cache.
  EXPECT_EQ(fProcess->GetMeanFreePath(g.Step(ZqProton::Proton(), 2e5)->GetTrack(), 0, &condition),
            alpha);
}

TEST_F(VXTRenergyLossTableTest, TableBuildingLeavesNoLorentzFactorInTheCache) {
  // A mean free path cached at gamma 500, then the energy table built again
  // (alone, as without angle tables): a particle near the Lorentz factor of
  // the last bin built gets the table's value, not the stale cache.
  RadiatorGeometry& g = *fGeometry;
  ZqForceCondition condition;
  fProcess->GetMeanFreePath(
      g.Step(ZqElectron::Electron(), 499 * ZqElectron::Electron()->GetPDGMass())->GetTrack(), 0,
      &condition);
  {
    ConsoleCapture quiet;
    fProcess->BuildEnergyTable();
  }
  EXPECT_EQ(fProcess->GetGamma(), 0.0);
  const double lambda = fProcess->GetMeanFreePath(
      g.Step(ZqElectron::Electron(), ElectronTkin(1.01 * ProtonTkin(49)))->GetTrack(), 0,
      &condition);
  EXPECT_NEAR(lambda, 1 / EnergyTableValue(49, 0), 1e-12 / EnergyTableValue(49, 0));
}

TEST_F(VXTRenergyLossTableTest, EmissionFollowsTheTablesDrawByDraw) {
  // Scripted draws u1 (energy interval), u2 (energy in it), u3 (angle) and u4
  // (azimuth) for particles between two bins whose angle limits differ,
  // between two bins of the same limit, and above the grid: every photon is
  // the one of the closed-form tables, with exactly these four draws.
  CountingEngine engine;
  ScopedEngine scoped(engine);
  RadiatorGeometry& g = *fGeometry;
  struct Case {
    const char* what;
    double tp; // MeV, proton-equivalent kinetic energy
  };
  const Case cases[] = {
      {"15 % of the way from bin 12 to 13", 0.85 * ProtonTkin(12) + 0.15 * ProtonTkin(13)},
      {"10 % of the way from bin 30 to 31", 0.9 * ProtonTkin(30) + 0.1 * ProtonTkin(31)},
      {"above the grid", 2e8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double tkin = ElectronTkin(c.tp);
    for (int k = 0; k < 200; ++k) {
      const double u1 = (k + 0.5) / 200.0;
      const double u2 = 0.3;
      const double u3 = std::fmod(0.6180339887 * (k + 1), 1.0);
      const Emission expected = ExpectedEmission(c.tp, u1, u2, u3);
      auto step = g.Step(ZqElectron::Electron(), tkin);
      engine.ResetCount();
      engine.Script({u1, u2, u3, 0.125});
      ZqParticleChange* change = step->PostStepDoIt(*fProcess);
      ASSERT_EQ(change->GetNumberOfSecondaries(), 1);
      EXPECT_EQ(engine.Draws(), 4) << "u1 = " << u1;
      const ZqTrack& photon = *change->GetSecondary(0);
      EXPECT_NEAR(photon.GetKineticEnergy(), expected.energy, 1e-12 * expected.energy)
          << "u1 = " << u1;
      const CLHEP::Hep3Vector d = photon.GetMomentumDirection();
      const double theta = std::atan2(d.perp(), d.z());
      EXPECT_NEAR(theta * theta, expected.theta2, 1e-9 * expected.theta2 + 1e-18)
          << "u1 = " << u1 << ", u3 = " << u3;
      EXPECT_NEAR(std::atan2(d.y(), d.x()), kPi / 4, 1e-9);
      EXPECT_EQ(photon.GetParentID(), 42);
      EXPECT_EQ(photon.GetPosition(), g.centre);
      EXPECT_EQ(photon.GetGlobalTime(), step->GetStep().GetPostStepPoint()->GetGlobalTime());
      EXPECT_EQ(change->GetEnergy(), tkin);
    }
  }
}

TEST_F(VXTRenergyLossTableTest, EmissionSamplesTheTables) {
  // With the engine's own numbers: the mean energy and mean theta2 agree with
  // the closed-form tables within 5 sigma (energies uniform within their
  // interval, theta2 uniform within its interval of the angle vector of the
  // energy's upper node).
  CountingEngine engine(20240611);
  ScopedEngine scoped(engine);
  RadiatorGeometry& g = *fGeometry;
  const double tp = 0.5 * (ProtonTkin(30) + ProtonTkin(31));
  const Blend blend = BlendAt(tp);
  double meanE = 0.0, meanE2 = 0.0, meanT2 = 0.0, meanT4 = 0.0;
  for (int j = 1; j < 50; ++j) {
    const double p = (blend.Value(j - 1) - blend.Value(j)) / blend.Value(0);
    const double e1 = PhotonNode(j - 1), e2 = PhotonNode(j);
    meanE += p * 0.5 * (e1 + e2);
    meanE2 += p * (e1 * e1 + e1 * e2 + e2 * e2) / 3.0;
    for (int m = 1; m < 50; ++m) {
      const double q =
          (AngleTableValue(31, j, m - 1) - AngleTableValue(31, j, m)) / AngleTableValue(31, j, 0);
      const double a1 = AngleNode(31, m - 1), a2 = AngleNode(31, m);
      meanT2 += p * q * 0.5 * (a1 + a2);
      meanT4 += p * q * (a1 * a1 + a1 * a2 + a2 * a2) / 3.0;
    }
  }
  const int n = 4000;
  double sumE = 0.0, sumT2 = 0.0;
  for (int k = 0; k < n; ++k) {
    auto step = g.Step(ZqElectron::Electron(), ElectronTkin(tp));
    const ZqTrack& photon = *step->PostStepDoIt(*fProcess)->GetSecondary(0);
    const double e = photon.GetKineticEnergy();
    ASSERT_GE(e, PhotonNode(0));
    ASSERT_LE(e, PhotonNode(49));
    const CLHEP::Hep3Vector d = photon.GetMomentumDirection();
    const double theta = std::atan2(d.perp(), d.z());
    sumE += e;
    sumT2 += theta * theta;
  }
  EXPECT_NEAR(sumE / n, meanE, 5 * std::sqrt((meanE2 - meanE * meanE) / n));
  EXPECT_NEAR(sumT2 / n, meanT2, 5 * std::sqrt((meanT4 - meanT2 * meanT2) / n));
}

TEST_F(VXTRenergyLossTableTest, GaussianAngleWithoutAngleTables) {
  // Folded Gaussian of width pi/gamma: mean |g| = sigma sqrt(2/pi). Energy (two
  // draws), angle (one) and azimuth (one).
  CountingEngine engine(777);
  ScopedEngine scoped(engine);
  RadiatorGeometry& g = *fGeometry;
  fProcess->SetAngleDistribution(false);
  const double tkin = 1000.0, gamma = 1 + tkin / ZqElectron::Electron()->GetPDGMass();
  const int n = 4000;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    auto step = g.Step(ZqElectron::Electron(), tkin);
    engine.ResetCount();
    ZqParticleChange* change = step->PostStepDoIt(*fProcess);
    EXPECT_EQ(engine.Draws(), 4);
    sum += change->GetSecondary(0)->GetMomentumDirection().angle(CLHEP::Hep3Vector(0, 0, 1));
  }
  fProcess->SetAngleDistribution(true);
  const double sigma = kPi / gamma;
  EXPECT_NEAR(sum / n, sigma * std::sqrt(2 / kPi),
              5 * sigma * std::sqrt(1 - 2 / kPi) / std::sqrt(n));
}

TEST_F(VXTRenergyLossTableTest, NoPhotonOutsideOrBelowTheTables) {
  RadiatorGeometry& g = *fGeometry;
  for (const auto& [tkin, inside] : {std::pair{1000.0, false}, std::pair{50.0, true}}) {
    auto step = g.Step(ZqElectron::Electron(), tkin, inside);
    ConsoleCapture console;
    ZqParticleChange* change = step->PostStepDoIt(*fProcess);
    EXPECT_EQ(change->GetNumberOfSecondaries(), 0);
    EXPECT_EQ(change->GetEnergy(), tkin);
    EXPECT_NE(console.Text().find(inside ? "iTkin = 0" : "wrong volume"), std::string::npos);
  }
}

TEST(VXTRenergyLossTest, EmissionAtTheEnvelopeExit) {
  // A photon almost along +z from the envelope's centre leaves through the face
  // that bounds the box along global z: half-length 30 unrotated, 20 when the
  // box is turned by 90 degrees about x (its y axis along global z).
  CLHEP::HepRotation turned;
  turned.rotateX(kPi / 2);
  struct Case {
    const CLHEP::HepRotation* rotation;
    double half;
  };
  for (const Case c : {Case{nullptr, 30.0}, Case{&turned, 20.0}}) {
    RadiatorGeometry g(c.rotation);
    auto process = MakeRadiator<ConstantStackProbe>(g.envelope);
    {
      ConsoleCapture quiet;
      process->BuildPhysicsTable(*ZqElectron::Electron());
    }
    process->SetEmitAtExit(true);
    for (int k = 0; k < 20; ++k) {
      auto step = g.Step(ZqElectron::Electron(), 2000.0);
      const ZqTrack& photon = *step->PostStepDoIt(*process)->GetSecondary(0);
      const CLHEP::Hep3Vector path = photon.GetPosition() - g.centre;
      EXPECT_NEAR(photon.GetPosition().z(), g.centre.z() + c.half, 1e-9);
      EXPECT_NEAR(path.unit().dot(photon.GetMomentumDirection()), 1.0, 1e-12);
      EXPECT_NEAR(photon.GetGlobalTime(),
                  step->GetStep().GetPostStepPoint()->GetGlobalTime() + path.mag() / kSpeedOfLight,
                  1e-12);
    }
  }
}

TEST(VXTRenergyLossTest, EmissionAngleIsCappedAtOneTenthRadian) {
  // Both angle sources reach beyond 0.1 rad: the Gaussian of width pi / gamma
  // in its far tail (6 sigma) for an electron just above the tables (gamma
  // 118), and the resonance angles of a stack of 1 um foils with 5 um gaps,
  // whose highest orders lie near theta2 = 0.018 at 1 keV. Either way the
  // photon leaves at 0.1 rad.
  RadiatorGeometry g;
  std::unique_ptr<ConstantStackProbe> process;
  {
    ConsoleCapture quiet;
    process = std::make_unique<ConstantStackProbe>(g.envelope, Foil(), Air(), 0.001, 0.005, 100,
                                                   "ThinStack");
    process->SetResonanceAngleTables(true);
    process->SetAngleDistribution(true);
    process->BuildPhysicsTable(*ZqElectron::Electron());
  }
  // Bin 1 and the photon-energy node 1 serve a 60 MeV electron's photon in
  // the lowest energy interval.
  ASSERT_GT((*process->GetAngleTableBank()[1])(1)->Energy(48), 0.12 * 0.12);
  CountingEngine engine;
  ScopedEngine scoped(engine);
  struct Case {
    const char* what;
    bool tables;
    std::initializer_list<double> draws;
  };
  // Energy interval and energy in it, angle, azimuth.
  const Case cases[] = {{"resonance tables, top angle interval", true, {1 - 1e-12, 0.5, 1e-9, 0.3}},
                        {"Gaussian, 6 sigma", false, {0.5, 0.5, 1 - 1e-9, 0.3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    process->SetAngleDistribution(c.tables);
    auto step = g.Step(ZqElectron::Electron(), 60.0);
    engine.ResetCount();
    engine.Script(c.draws);
    const ZqTrack& photon = *step->PostStepDoIt(*process)->GetSecondary(0);
    EXPECT_EQ(engine.Draws(), 4);
    const CLHEP::Hep3Vector d = photon.GetMomentumDirection();
    EXPECT_NEAR(std::atan2(d.perp(), d.z()), 0.1, 1e-12);
  }
}
