// Synchrotron radiation in a magnetic field: mean free paths, the universal
// spectrum (checked against Bessel-function integrals evaluated here by other
// means), the emitted photon and what is left to the emitter.
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/UniformMagField.hh"
#include "zqxrays/binding/geometry/VTouchable.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"

#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
using ZqPhysicalConstants::kElectronMass;
using ZqPhysicalConstants::kFineStructure;
using ZqPhysicalConstants::kHbar;
using ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kSpeedOfLight;
using ZqPhysicalConstants::kTesla;

// Critical energy from the physical constants: 1.5 hbar c^2 gamma^2 B / m_e.
double CriticalEnergy(double gamma, double field) {
  return 1.5 * kHbar * kSpeedOfLight * kSpeedOfLight * gamma * gamma * field / kElectronMass;
}

// K_nu(x) from its integral representation int_0^inf exp(-x cosh t) cosh(nu t) dt.
// The trapezoid rule is spectrally accurate for this even, doubly exponentially
// decaying integrand.
double BesselK(double nu, double x) {
  constexpr double h = 0.05;
  double sum = 0.5 * std::exp(-x);
  for (int k = 1;; ++k) {
    const double t = k * h;
    const double e = -x * std::cosh(t);
    if (e + nu * t < -745.0) {
      break;
    }
    sum += 0.5 * (std::exp(e + nu * t) + std::exp(e - nu * t));
  }
  return h * sum;
}

// Simpson's rule of f(s) over [a, b] with n (even) intervals.
double Simpson(const std::function<double(double)>& f, double a, double b, int n) {
  const double h = (b - a) / n;
  double sum = f(a) + f(b);
  for (int i = 1; i < n; ++i) {
    sum += (i % 2 == 1 ? 4.0 : 2.0) * f(a + i * h);
  }
  return sum * h / 3.0;
}

// int_y^80 w(x) K_nu(x) dx: by Simpson's rule in ln x below x = 1, where
// K_nu ~ x^(-nu) varies on the scale of x itself, and in x above.
double BesselKIntegral(double nu, double y, const std::function<double(double)>& weight) {
  const auto f = [&](double x) { return weight(x) * BesselK(nu, x); };
  double sum = 0.0;
  if (y < 1.0) {
    sum += Simpson([&](double u) { return std::exp(u) * f(std::exp(u)); }, std::log(y), 0.0, 2000);
  }
  return sum + Simpson(f, std::max(y, 1.0), 80.0, 4000);
}

// Photon-number spectrum int_y^inf K_5/3.
double SpectrumF(double y) {
  return BesselKIntegral(5.0 / 3.0, y, [](double) { return 1.0; });
}

// Probability that E / Ecr exceeds y: int_y^inf F = int_y^inf (x - y) K_5/3(x)
// dx (by parts), over its value 5 pi / 3 at y = 0.
double ProbabilityAbove(double y) {
  return 3.0 / (5.0 * kPi) * BesselKIntegral(5.0 / 3.0, y, [y](double x) { return x - y; });
}

// The field of the world for the lifetime of the object (null: no field).
class ScopedWorldField {
public:
  explicit ScopedWorldField(const ZqMagneticField* field) {
    ZqTransportationManager::GetTransportationManager()->SetWorldField(field);
  }
  ~ScopedWorldField() {
    ZqTransportationManager::GetTransportationManager()->SetWorldField(nullptr);
  }
  ScopedWorldField(const ScopedWorldField&) = delete;
  ScopedWorldField& operator=(const ScopedWorldField&) = delete;
};

// Synchrotron light needs no medium; the steps are made in a thin gas.
const ZqMaterial* Vacuum() {
  static const ZqMaterial* const vacuum = ZqMaterial::BuildFromFormula(
      "SynchrotronTest vacuum", "H2", 1e-25 * CLHEP::g / CLHEP::cm3, kStateGas);
  return vacuum;
}

// A step of 1 mm from (1, 2, 3) of a particle with the given Lorentz factor,
// along +z unless told otherwise.
std::unique_ptr<ZqStepDriver> MakeStep(const ZqParticleDefinition* particle, double gamma,
                                       const CLHEP::Hep3Vector& direction = {0, 0, 1}) {
  const double mass = particle->GetPDGMass();
  auto step = std::make_unique<ZqStepDriver>(particle, (gamma - 1.0) * mass, Vacuum(),
                                             CLHEP::Hep3Vector(1.0, 2.0, 3.0), direction, 1.0);
  if (gamma == 1000.0) {
    // (T + m) / m is exactly 1000 for no T at the electron's mass; a dynamic
    // mass of 0.5 MeV puts the threshold on a binary number.
    step->GetTrack().GetDynamicParticle()->SetMass(0.5);
    step->GetTrack().GetDynamicParticle()->SetKineticEnergy(499.5);
  }
  return step;
}

// A step of a 10 GeV photon.
std::unique_ptr<ZqStepDriver> PhotonStep(const CLHEP::Hep3Vector& direction = {0, 0, 1}) {
  return std::make_unique<ZqStepDriver>(ZqGamma::Definition(), 1e4, Vacuum(), CLHEP::Hep3Vector(),
                                        direction, 1.0);
}

// Counts occurrences of a text in what a call prints.
int CountPrinted(const std::function<void()>& call, const std::string& text) {
  std::ostringstream capture;
  std::streambuf* old = Zqcout.rdbuf(capture.rdbuf());
  call();
  Zqcout.rdbuf(old);
  int count = 0;
  const std::string out = capture.str();
  for (auto pos = out.find(text); pos != std::string::npos; pos = out.find(text, pos + 1)) {
    ++count;
  }
  return count;
}

const ZqParticleDefinition* Electron() {
  return ZqElectron::Definition();
}
const ZqParticleDefinition* Positron() {
  return ZqPositron::Definition();
}
} // namespace

// ---- mean free paths -------------------------------------------------------

TEST(SynchrotronTest, MeanFreePathFollowsPerpendicularFieldAndThresholds) {
  // sqrt(3) m_e / (2.5 alpha c B) from the physical constants: 161.8 mm at 1 T.
  const double lambda1T =
      std::sqrt(3.0) * kElectronMass / (2.5 * kFineStructure * kSpeedOfLight * kTesla);
  ASSERT_NEAR(lambda1T, 161.83, 0.01);
  ASSERT_EQ(ZqSynchrotronEmission::LorentzFactor(
                *MakeStep(Electron(), 1000.0)->GetTrack().GetDynamicParticle()),
            1000.0);
  const double sin30 = 0.5;
  struct Case {
    const char* what;
    const ZqParticleDefinition* particle;
    double gamma;
    CLHEP::Hep3Vector field;     // tesla
    CLHEP::Hep3Vector direction; // of the particle
    double expected;             // mm; DBL_MAX: never
  };
  const Case cases[] = {
      {"1 T perpendicular", Electron(), 2e4, {0, 1, 0}, {0, 0, 1}, lambda1T},
      {"energy independent", Positron(), 1e7, {0, 1, 0}, {0, 0, 1}, lambda1T},
      {"2 T at 30 degrees",
       Electron(),
       2e4,
       {0, 2 * sin30, 2 * std::sqrt(0.75)},
       {0, 0, 1},
       lambda1T / (2 * sin30)},
      {"gamma at threshold", Electron(), 1000.0, {1, 0, 0}, {0, 0, 1}, lambda1T},
      {"gamma below threshold", Positron(), 999.0, {1, 0, 0}, {0, 0, 1}, DBL_MAX},
      {"along the field", Electron(), 2e4, {0, 0, 3}, {0, 0, 1}, DBL_MAX},
      {"zero field", Electron(), 2e4, {0, 0, 0}, {0, 0, 1}, DBL_MAX},
      {"neutral", ZqGamma::Definition(), 2e4, {0, 1, 0}, {0, 0, 1}, DBL_MAX},
  };
  ZqSynchrotronRadiation process;
  process.SetVerboseLevel(0);
  for (const Case& c : cases) {
    ZqUniformMagField field(c.field * kTesla);
    ScopedWorldField world(&field);
    auto step = (c.particle == ZqGamma::Definition()) ? PhotonStep(c.direction)
                                                      : MakeStep(c.particle, c.gamma, c.direction);
    ZqForceCondition condition = Forced;
    const double lambda = process.GetMeanFreePath(step->GetTrack(), 0.0, &condition);
    EXPECT_EQ(condition, NotForced) << c.what;
    if (c.expected == DBL_MAX) {
      EXPECT_EQ(lambda, DBL_MAX) << c.what;
    } else {
      EXPECT_NEAR(lambda / c.expected, 1.0, 1e-6) << c.what;
    }
  }
  // Without any field at all.
  auto step = MakeStep(Electron(), 2e4);
  ZqForceCondition condition = Forced;
  EXPECT_EQ(process.GetMeanFreePath(step->GetTrack(), 0.0, &condition), DBL_MAX);
}

TEST(SynchrotronTest, InMatMeanFreePathCarriesBetaAndEnergyCut) {
  ZqUniformMagField field(CLHEP::Hep3Vector(0, 1, 0) * kTesla);
  ScopedWorldField world(&field);
  ZqSynchrotronRadiation inField;
  inField.SetVerboseLevel(0);
  ZqSynchrotronRadiationInMat inMat;
  ZqForceCondition condition = Forced;

  const double gamma = 1e4;
  const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
  auto step = MakeStep(Electron(), gamma);
  const double reference = inField.GetMeanFreePath(step->GetTrack(), 0.0, &condition);
  EXPECT_NEAR(inMat.GetMeanFreePath(step->GetTrack(), 0.0, &condition) / (beta * reference), 1.0,
              1e-12);
  EXPECT_LT(inMat.GetMeanFreePath(step->GetTrack(), 0.0, &condition), reference);
  EXPECT_EQ(condition, NotForced);

  // The kinetic-energy cut acts on its own, above the Lorentz-factor threshold.
  inMat.SetMinKineticEnergy(1e5);
  EXPECT_EQ(inMat.GetMeanFreePath(step->GetTrack(), 0.0, &condition), DBL_MAX);
  inMat.SetMinKineticEnergy(0.01);
  EXPECT_EQ(inMat.GetMeanFreePath(MakeStep(Positron(), 999.0)->GetTrack(), 0.0, &condition),
            DBL_MAX);
  // Exactly at the Lorentz-factor threshold the path is already finite, though
  // emission starts only above it.
  const double betaAtThreshold = std::sqrt(1.0 - 1e-6);
  EXPECT_NEAR(inMat.GetMeanFreePath(MakeStep(Electron(), 1000.0)->GetTrack(), 0.0, &condition) /
                  (betaAtThreshold * reference),
              1.0, 1e-12);
  const auto photon = PhotonStep();
  EXPECT_EQ(inMat.GetMeanFreePath(photon->GetTrack(), 0.0, &condition), DBL_MAX);

  // A print level of 1 prints every query, in metres.
  inMat.SetPrintLevel(1);
  EXPECT_EQ(CountPrinted(
                [&] {
                  inMat.GetMeanFreePath(step->GetTrack(), 0.0, &condition);
                  inMat.GetMeanFreePath(photon->GetTrack(), 0.0, &condition);
                },
                "ZqSynchrotronRadiationInMat::MeanFreePath = "),
            2);
  std::ostringstream expected;
  expected << beta * reference / 1000.0 << " m";
  EXPECT_EQ(CountPrinted([&] { inMat.GetMeanFreePath(step->GetTrack(), 0.0, &condition); },
                         expected.str()),
            1);
}

// A touchable of one volume, for the lookup through a volume's own field.
class OneVolumeTouchable : public ZqVTouchable {
public:
  explicit OneVolumeTouchable(const ZqVPhysicalVolume* volume) : fVolume(volume) {}
  const ZqVPhysicalVolume* GetVolume(int) const override { return fVolume; }
  const CLHEP::Hep3Vector& GetTranslation(int) const override { return fOrigin; }
  const CLHEP::HepRotation* GetRotation(int) const override { return nullptr; }
  int GetHistoryDepth() const override { return 0; }

private:
  const ZqVPhysicalVolume* fVolume;
  CLHEP::Hep3Vector fOrigin;
};

TEST(SynchrotronTest, FieldOfTheTracksVolumeWinsOverTheWorld) {
  ZqUniformMagField worldField(CLHEP::Hep3Vector(0, 1, 0) * kTesla);
  ScopedWorldField world(&worldField);
  ZqUniformMagField localField(CLHEP::Hep3Vector(4, 0, 0) * kTesla);
  ZqFieldManager localManager(&localField);
  ZqLogicalVolume logical(nullptr, nullptr, "Magnet");
  logical.SetFieldManager(&localManager);
  ZqPVPlacement placement(nullptr, {}, &logical, "Magnet", nullptr);

  auto step = MakeStep(Electron(), 1e4);
  step->SetTouchableHandle(ZqTouchableHandle(std::make_shared<OneVolumeTouchable>(&placement)));
  ZqSynchrotronRadiation inField;
  inField.SetVerboseLevel(0);
  ZqSynchrotronRadiationInMat inMat;
  ZqForceCondition condition = Forced;
  const double lambda4T = inField.GetMeanFreePath(step->GetTrack(), 0.0, &condition);
  EXPECT_NEAR(lambda4T * 4.0 / ZqSynchrotronEmission::kLambdaConst * kTesla, 1.0, 1e-12);
  EXPECT_GT(inMat.GetPhotonEnergy(step->GetTrack(), step->GetStep()), 0.0);

  // The volume's manager without a field: no field, even though the world has one.
  localManager.SetDetectorField(nullptr);
  EXPECT_EQ(inField.GetMeanFreePath(step->GetTrack(), 0.0, &condition), DBL_MAX);
  EXPECT_EQ(inMat.GetMeanFreePath(step->GetTrack(), 0.0, &condition), DBL_MAX);
  EXPECT_EQ(inMat.GetPhotonEnergy(step->GetTrack(), step->GetStep()), -1.0);
}

// ---- the universal spectrum --------------------------------------------------

TEST(SynchrotronTest, InverseCumulativeSpectrumInvertsTheBesselIntegral) {
  // Range edges and the median.
  EXPECT_NEAR(ZqSynchrotronRadiation::InvSynFracInt(0.9132260271183847), 1.0, 1e-7);
  EXPECT_NEAR(ZqSynchrotronRadiation::InvSynFracInt(0.9999158637), 7.0, 1e-7 * 7.0);
  EXPECT_NEAR(ZqSynchrotronRadiation::InvSynFracInt(0.5), 0.0783781, 1e-7);
  // The fraction below y of the independently integrated spectrum maps back to y,
  // on every fit range and across the edges. (Much beyond y = 20 the rounding
  // of x = 1 - 1e-10 near 1 alone moves y by more than this tolerance.)
  for (double y : {1e-3, 0.03, 0.3, 0.99, 1.01, 2.5, 6.99, 7.01, 12.0, 20.0}) {
    const double x = 1.0 - ProbabilityAbove(y);
    EXPECT_NEAR(ZqSynchrotronRadiation::InvSynFracInt(x) / y, 1.0, 2e-7) << "y = " << y;
  }
  // Small x: F(y) ~ (1/2) Gamma(5/3) 2^(5/3) (3/2) y^(-2/3) gives x = A y^(1/3)
  // with A = 27 Gamma(5/3) 2^(5/3) / (20 pi), so y -> x^3 / A^3 (0.5353 x^3).
  const double a = 27.0 * std::tgamma(5.0 / 3.0) * std::pow(2.0, 5.0 / 3.0) / (20.0 * kPi);
  EXPECT_NEAR(ZqSynchrotronRadiation::InvSynFracInt(1e-3) / 1e-9 * a * a * a, 1.0, 1e-3);
  EXPECT_NEAR(1.0 / (a * a * a), 0.5353, 1e-4);
  // At and beyond the end of the fits: finite and held at the end point.
  const double end = ZqSynchrotronRadiation::InvSynFracInt(1.0 - 4e-15);
  for (double x : {1.0 - 1e-16, 1.0}) {
    EXPECT_TRUE(std::isfinite(ZqSynchrotronRadiation::InvSynFracInt(x)));
    EXPECT_NEAR(ZqSynchrotronRadiation::InvSynFracInt(x), end, 1e-3 * end);
  }
}

TEST(SynchrotronTest, IntegralProbabilityMatchesBesselIntegralsAndTable) {
  ZqSynchrotronRadiationInMat process;
  EXPECT_NEAR(process.GetIntProbSR(1.0) / 0.086774, 1.0, 1e-5);
  // Quadrature against the independent double integral of K_5/3.
  for (double xi : {1e-4, 0.01, 0.2, 1.0, 3.0, 8.0}) {
    EXPECT_NEAR(process.GetIntProbSR(xi) / ProbabilityAbove(xi), 1.0, 1e-5) << "xi = " << xi;
  }
  // Every table entry is the probability above (i / 100)^2.
  const double* table = ZqSynchrotronRadiationInMat::fIntegralProbabilityOfSR;
  EXPECT_EQ(table[0], 1.0);
  for (int i = 1; i < ZqSynchrotronRadiationInMat::kIntegralProbabilityBins; ++i) {
    const double xi = 1e-4 * i * i;
    EXPECT_NEAR(table[i] / process.GetIntProbSR(xi), 1.0, 3e-5) << "entry " << i;
    EXPECT_LT(table[i], table[i - 1]) << "entry " << i;
  }
  EXPECT_NEAR(table[100] / ProbabilityAbove(1.0), 1.0, 1e-6);
  // Outside the support, and a tiny xi where the largest nodes would overflow
  // an unguarded integrand.
  EXPECT_EQ(process.GetIntProbSR(0.0), 1.0);
  EXPECT_EQ(process.GetIntProbSR(-2.0), 1.0);
  const double tiny = process.GetIntProbSR(1e-200);
  EXPECT_TRUE(std::isfinite(tiny));
  EXPECT_NEAR(tiny, 1.0, 0.01);
}

TEST(SynchrotronTest, PowerSpectrumMatchesBesselIntegral) {
  ZqSynchrotronRadiationInMat process;
  const double norm = 9.0 * std::sqrt(3.0) / (8.0 * kPi);
  // The 80-point rule loses accuracy where the integrand decays slowly (small xi).
  const std::pair<double, double> cases[] = {{0.01, 3e-4}, {0.29, 1e-5}, {1.0, 1e-5}, {4.0, 1e-5}};
  for (const auto& [xi, tolerance] : cases) {
    EXPECT_NEAR(process.GetEnergyProbSR(xi) / (norm * xi * SpectrumF(xi)), 1.0, tolerance)
        << "xi = " << xi;
  }
  // The power spectrum vanishes like xi^(1/3) at 0 and has no support below.
  EXPECT_EQ(process.GetEnergyProbSR(0.0), 1.0);
  EXPECT_EQ(process.GetEnergyProbSR(-1.0), 1.0);
}

// The angular density of the radiated energy at xi = E / Ecr and g = gamma psi
// (psi the angle out of the orbit plane), with eta = xi (1 + g^2)^(3/2) / 2:
// xi^2 (1 + g^2)^2 [K_2/3(eta)^2 + g^2 / (1 + g^2) K_1/3(eta)^2], here from the
// library's Bessel functions.
namespace {
double AngularDensity(double xi, double g) {
  const double b = 1.0 + g * g;
  const double eta = 0.5 * xi * b * std::sqrt(b);
  const double k13 = std::cyl_bessel_k(1.0 / 3.0, eta);
  const double k23 = std::cyl_bessel_k(2.0 / 3.0, eta);
  return xi * xi * b * b * (k23 * k23 + k13 * k13 * g * g / b);
}
} // namespace

TEST(SynchrotronTest, AngularDensityIsBuiltFromTheBesselFunctionsThemselves) {
  ZqSynchrotronRadiationInMat process;
  // Before any xi is stored the density is its limit 0 at xi = 0.
  EXPECT_EQ(process.GetAngleNumberAtGammaKsi(1.0), 0.0);
  // From eta = 2e-6 through 0.005 (xi = 0.01 in the orbit plane) to eta near
  // 30; the points with g > 0.5 weigh K_1/3 against K_2/3.
  struct Case {
    double xi, g;
  };
  const Case cases[] = {{4e-6, 0.0}, {0.01, 0.0}, {0.01, 3.0}, {0.1, 0.2}, {0.5, 0.0}, {0.5, 0.5},
                        {0.5, 1.0},  {0.5, 2.0},  {4.0, 0.0},  {4.0, 1.0}, {10.0, 1.5}};
  for (const Case& c : cases) {
    process.GetIntProbSR(c.xi);
    EXPECT_NEAR(process.GetAngleNumberAtGammaKsi(c.g) / AngularDensity(c.xi, c.g), 1.0, 1e-5)
        << "xi = " << c.xi << ", g = " << c.g;
    // The order is left at 2/3: GetAngleK is K_2/3 itself.
    const double b = 1.0 + c.g * c.g;
    const double eta = 0.5 * c.xi * b * std::sqrt(b);
    EXPECT_NEAR(process.GetAngleK(eta) / std::cyl_bessel_k(2.0 / 3.0, eta), 1.0, 1e-5)
        << "eta = " << eta;
  }
  // K_nu has its pole at 0 and no real value below.
  EXPECT_EQ(process.GetAngleK(0.0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(process.GetAngleK(-1.0), std::numeric_limits<double>::infinity());
}

TEST(SynchrotronTest, AngularDensityIntegratesToTheUniversalSpectrum) {
  // Over all angles out of the orbit plane the density gives the spectrum:
  // int_-inf^inf dg = (2 pi / sqrt 3) F(xi), F(xi) = xi int_xi^inf K_5/3
  // (integrated independently). The density is even in g and falls like
  // exp(-xi g^3) beyond g ~ xi^(-1/3); the range reaches eta = 40.
  ZqSynchrotronRadiationInMat process;
  for (double xi : {0.01, 0.1, 1.0, 3.0, 10.0}) {
    process.GetIntProbSR(xi);
    const double gMax = std::sqrt(std::pow(80.0 / xi, 2.0 / 3.0) - 1.0);
    const double integral =
        2.0 * Simpson([&](double g) { return process.GetAngleNumberAtGammaKsi(g); }, 0.0, gMax, 40);
    EXPECT_NEAR(integral / (2.0 * kPi / std::sqrt(3.0) * xi * SpectrumF(xi)), 1.0, 1e-6)
        << "xi = " << xi;
  }
}

// Samples of E / Ecr, by one of the two processes' photon-energy samplers.
struct SamplerCase {
  const char* what;
  std::function<double()> sample; // E / Ecr
};

TEST(SynchrotronTest, SampledEnergiesFollowTheUniversalSpectrum) {
  const double gamma = 1e4;
  const double field = 1.0 * kTesla;
  const double ecr = CriticalEnergy(gamma, field);
  ASSERT_NEAR(ecr, 0.017365, 1e-6);
  ZqSynchrotronRadiation inField;
  inField.SetVerboseLevel(0);
  ZqSynchrotronRadiationInMat inMat;
  const SamplerCase samplers[] = {
      {"in field", [&] { return inField.GetRandomEnergySR(gamma, field) / ecr; }},
      {"in matter", [&] { return inMat.GetRandomEnergySR(gamma, field) / ecr; }},
  };
  // Mean 8 / (15 sqrt 3) and variance 211/675 of the spectrum (its mean
  // square is 11/27); the fractions from the independent integrals, each
  // within 5 sigma.
  const double mean = 8.0 / (15.0 * std::sqrt(3.0));
  const double sigma = std::sqrt(211.0 / 675.0);
  struct Band {
    double low, high; // in units of Ecr
  };
  const Band bands[] = {{0.0, 1e-4},  {0.0, 0.01},  {0.01, 0.3},
                        {1.0, 1e300}, {4.0, 1e300}, {6.0, 1e300}};
  constexpr int kSamples = 200000;
  for (const SamplerCase& sampler : samplers) {
    CLHEP::HepJamesRandom engine(4242);
    ScopedEngine scoped(engine);
    std::vector<double> xs(kSamples);
    double sum = 0.0;
    for (double& x : xs) {
      x = sampler.sample();
      ASSERT_GE(x, 0.0) << sampler.what;
      sum += x;
    }
    EXPECT_NEAR(sum / kSamples, mean, 5.0 * sigma / std::sqrt(kSamples)) << sampler.what;
    for (const Band& band : bands) {
      const double p = (band.low > 0.0 ? ProbabilityAbove(band.low) : 1.0) -
                       (band.high < 1e300 ? ProbabilityAbove(band.high) : 0.0);
      const double count = static_cast<double>(std::count_if(
          xs.begin(), xs.end(), [&](double x) { return x >= band.low && x < band.high; }));
      EXPECT_NEAR(count / kSamples, p, 5.0 * std::sqrt(p * (1.0 - p) / kSamples) + 1e-12)
          << sampler.what << " in [" << band.low << ", " << band.high << ")";
    }
  }
}

TEST(SynchrotronTest, TableSamplingPicksTheBinOfTheUniformNumber) {
  ZqSynchrotronRadiationInMat process;
  const double ecr = CriticalEnergy(1e4, kTesla);
  CountingEngine engine;
  ScopedEngine scoped(engine);
  struct Case {
    double r, r2;
    double xiLow, xiHigh; // where E / Ecr must lie
    int draws;
  };
  const double* table = ZqSynchrotronRadiationInMat::fIntegralProbabilityOfSR;
  const Case cases[] = {
      // Between entries 2 and 1: sqrt(xi) in [0.01, 0.02).
      {0.9428858, 0.5, 1e-4, 4e-4, 2},
      {0.9999999, 0.0, 0.0, 1e-4, 2}, // the first bin
      {table[100], 0.999, 0.99 * 0.99, 1.0, 2},
      // Below the last entry: the exact tail beyond 1.99^2, one draw.
      {0.001, 0.5, 1.99 * 1.99, 1e300, 1},
  };
  for (const Case& c : cases) {
    if (c.draws == 2) {
      engine.Script({c.r, c.r2});
    } else {
      engine.Script({c.r});
    }
    engine.ResetCount();
    const double xi = process.GetRandomEnergySR(1e4, kTesla) / ecr;
    EXPECT_GE(xi, c.xiLow * (1 - 1e-6)) << "r = " << c.r;
    EXPECT_LT(xi, c.xiHigh) << "r = " << c.r;
    EXPECT_EQ(engine.Draws(), c.draws) << "r = " << c.r;
  }
  // The tail is the inverse of the probability above.
  engine.Script({0.001});
  const double tail = process.GetRandomEnergySR(1e4, kTesla) / ecr;
  EXPECT_NEAR(ProbabilityAbove(tail) / 0.001, 1.0, 1e-5);
}

TEST(SynchrotronTest, PhotonEnergyForTrackIsTheUpperEdgeOfTheBin) {
  ZqUniformMagField field(CLHEP::Hep3Vector(0, 1, 0) * kTesla);
  ScopedWorldField world(&field);
  ZqSynchrotronRadiationInMat process;
  CountingEngine engine;
  ScopedEngine scoped(engine);
  const double gamma = 1e4;
  auto step = MakeStep(Electron(), gamma);
  // r = 0.5, whose quantile is the median 0.0783781: the edge above it is 0.28^2.
  engine.Script({0.5});
  const double xi =
      process.GetPhotonEnergy(step->GetTrack(), step->GetStep()) / CriticalEnergy(gamma, kTesla);
  EXPECT_EQ(engine.Draws(), 1);
  EXPECT_NEAR(xi, 0.28 * 0.28, 1e-6);
  EXPECT_GE(xi, 0.0783781);
  EXPECT_LT(0.27 * 0.27, 0.0783781);
  engine.Script({0.001});
  EXPECT_NEAR(process.GetPhotonEnergy(step->GetTrack(), step->GetStep()) /
                  CriticalEnergy(gamma, kTesla),
              4.0, 1e-5);
  // No threshold applies here, but a neutral particle or the field along the
  // momentum gives -1.
  const auto positron = MakeStep(Positron(), 10.0);
  EXPECT_GT(process.GetPhotonEnergy(positron->GetTrack(), positron->GetStep()), 0.0);
  const auto photon = PhotonStep();
  EXPECT_EQ(process.GetPhotonEnergy(photon->GetTrack(), photon->GetStep()), -1.0);
  const auto alongField = MakeStep(Electron(), gamma, {0, 1, 0});
  EXPECT_EQ(process.GetPhotonEnergy(alongField->GetTrack(), alongField->GetStep()), -1.0);
}

// ---- emission ------------------------------------------------------------

// Runs PostStepDoIt of either process on a step.
using DoIt = std::function<ZqParticleChange*(ZqStepDriver&)>;

struct EmissionFixture {
  ZqSynchrotronRadiation inField;
  ZqSynchrotronRadiationInMat inMat;
  EmissionFixture() { inField.SetVerboseLevel(0); }
  struct Process {
    const char* what;
    DoIt doIt;
    int energyDraws; // uniform numbers taken by the photon energy at r = 0.5
  };
  std::vector<Process> Processes() {
    return {{"in field", [this](ZqStepDriver& s) { return s.PostStepDoIt(inField); }, 1},
            {"in matter", [this](ZqStepDriver& s) { return s.PostStepDoIt(inMat); }, 2}};
  }
};

TEST(SynchrotronTest, EmissionDrawOrderDirectionAndPolarisation) {
  const CLHEP::Hep3Vector b = CLHEP::Hep3Vector(0.3, 1.0, 0.2) * kTesla;
  ZqUniformMagField field(b);
  ScopedWorldField world(&field);
  EmissionFixture f;
  CountingEngine engine;
  ScopedEngine scoped(engine);
  const double gamma = 2e4;
  const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
  const CLHEP::Hep3Vector u = CLHEP::Hep3Vector(0.2, -0.1, 1.0).unit();
  for (auto& [what, doIt, energyDraws] : f.Processes()) {
    auto step = MakeStep(Electron(), gamma, u);
    const double t = step->GetTrack().GetKineticEnergy();
    // Energy; a rejected angle (c* = 0, r2 = 0.9 > 0.5); an accepted one; azimuth pi/2.
    engine.Script({0.5});
    if (energyDraws == 2) {
      engine.Script({0.5});
    }
    engine.Script({0.5, 0.9, 0.5, 0.1, 0.25});
    engine.ResetCount();
    ZqParticleChange* change = doIt(*step);
    EXPECT_EQ(engine.Draws(), energyDraws + 5) << what;
    ASSERT_EQ(change->GetNumberOfSecondaries(), 1) << what;
    const ZqDynamicParticle* photon = change->GetSecondary(0)->GetDynamicParticle();
    EXPECT_EQ(photon->GetDefinition(), ZqGamma::Definition()) << what;
    // c* = 0 boosts to cos(theta) = beta: the photon at angle 1 / gamma.
    const CLHEP::Hep3Vector d = photon->GetMomentumDirection();
    EXPECT_NEAR(d.cosTheta(u), beta, 1e-12) << what;
    CLHEP::Hep3Vector expected(0.0, 1.0 / gamma, beta);
    expected.rotateUz(u);
    EXPECT_NEAR((d - expected).mag(), 0.0, 1e-9) << what;
    const CLHEP::Hep3Vector pol = photon->GetPolarization();
    EXPECT_NEAR(pol.mag(), 1.0, 1e-12) << what;
    EXPECT_NEAR(pol.dot(b.unit()), 0.0, 1e-12) << what;
    EXPECT_NEAR(pol.dot(d), 0.0, 1e-12) << what;
    // The emitter keeps its direction and loses the photon's energy.
    const double e = photon->GetKineticEnergy();
    EXPECT_GT(e, 0.0) << what;
    EXPECT_NEAR(change->GetEnergy(), t - e, 1e-9 * t) << what;
    EXPECT_NEAR((change->GetMomentumDirection() - u).mag(), 0.0, 1e-12) << what;
    EXPECT_EQ(change->GetLocalEnergyDeposit(), 0.0) << what;
    EXPECT_EQ(change->GetTrackStatus(), fAlive) << what;
  }
}

TEST(SynchrotronTest, EmissionAnglesHaveMedianOneOverGamma) {
  // Half the rest-frame photons go forward of 90 degrees, which the boost maps
  // onto tan(theta) = 1 / (beta gamma).
  ZqUniformMagField field(CLHEP::Hep3Vector(1, 0, 0) * kTesla);
  ScopedWorldField world(&field);
  EmissionFixture f;
  CLHEP::HepJamesRandom engine(99);
  ScopedEngine scoped(engine);
  const double gamma = 5e3;
  const double median = std::atan(1.0 / (gamma * std::sqrt(1.0 - 1.0 / (gamma * gamma))));
  constexpr int kSamples = 20000;
  for (auto& [what, doIt, energyDraws] : f.Processes()) {
    auto step = MakeStep(Positron(), gamma);
    int forward = 0;
    for (int i = 0; i < kSamples; ++i) {
      const double theta = doIt(*step)->GetSecondary(0)->GetMomentumDirection().theta();
      forward += theta < median ? 1 : 0;
    }
    EXPECT_NEAR(forward / double(kSamples), 0.5, 5.0 * 0.5 / std::sqrt(kSamples)) << what;
  }
}

TEST(SynchrotronTest, NoEmissionAtThresholdOrWithoutPerpendicularField) {
  ZqUniformMagField across(CLHEP::Hep3Vector(0, 1, 0) * kTesla);
  ZqUniformMagField along(CLHEP::Hep3Vector(0, 0, 2) * kTesla);
  EmissionFixture f;
  CountingEngine engine;
  ScopedEngine scoped(engine);
  struct Case {
    const char* what;
    const ZqMagneticField* field;
    double gamma;
  };
  ASSERT_EQ(ZqSynchrotronEmission::LorentzFactor(
                *MakeStep(Electron(), 1000.0)->GetTrack().GetDynamicParticle()),
            1000.0);
  const Case cases[] = {{"gamma exactly 1000", &across, 1000.0},
                        {"along the field", &along, 1e4},
                        {"no field", nullptr, 1e4}};
  for (const Case& c : cases) {
    ScopedWorldField world(c.field);
    for (auto& [what, doIt, energyDraws] : f.Processes()) {
      auto step = MakeStep(Electron(), c.gamma);
      engine.ResetCount();
      ZqParticleChange* change = doIt(*step);
      EXPECT_EQ(change->GetNumberOfSecondaries(), 0) << c.what << ", " << what;
      EXPECT_EQ(change->GetEnergy(), step->GetTrack().GetKineticEnergy()) << c.what << ", " << what;
      EXPECT_EQ(engine.Draws(), 0) << c.what << ", " << what;
    }
  }
}

TEST(SynchrotronTest, NonFiniteInputsMakeNoPhotonAndOneWarning) {
  // The track faults, a field that is not finite, and a Lorentz factor so
  // high (T = 1e300 MeV) that the critical energy leaves the double range.
  const double inf = std::numeric_limits<double>::infinity();
  ZqUniformMagField finite(CLHEP::Hep3Vector(0, 1, 0) * kTesla);
  ZqUniformMagField infinite(CLHEP::Hep3Vector(0, inf, 0));
  struct Row {
    NonFiniteFault fault;
    const ZqMagneticField* field;
  };
  std::vector<Row> rows;
  for (const NonFiniteFault& fault : NonFiniteFaults()) {
    rows.push_back({fault, &finite});
  }
  rows.push_back({{"magnetic field", true, [](ZqTrack&, ZqStep&) {}}, &infinite});
  rows.push_back({{"photon energy", false,
                   [](ZqTrack& t, ZqStep&) { t.GetDynamicParticle()->SetKineticEnergy(1e300); }},
                  &finite});
  const std::function<std::unique_ptr<ZqVDiscreteProcess>()> kinds[] = {
      [] { return std::make_unique<ZqSynchrotronRadiation>(); },
      [] { return std::make_unique<ZqSynchrotronRadiationInMat>(); }};
  {
    ScopedWorldField world(&finite);
    for (const auto& make : kinds) {
      auto process = make();
      process->SetVerboseLevel(0);
      auto step = MakeStep(Electron(), 2e4);
      ASSERT_EQ(step->PostStepDoIt(*process)->GetNumberOfSecondaries(), 1);
    }
  }
  for (const Row& row : rows) {
    ScopedWorldField world(row.field);
    for (const auto& make : kinds) {
      RecordingExceptionHandler handler;
      auto process = make();
      process->SetVerboseLevel(0);
      for (int repeat = 0; repeat < 2; ++repeat) {
        auto step = MakeStep(Electron(), 2e4);
        row.fault.apply(step->GetTrack(), step->GetStep());
        ZqForceCondition condition;
        if (row.fault.seenWithoutStep) {
          EXPECT_EQ(process->GetMeanFreePath(step->GetTrack(), 0.0, &condition), DBL_MAX)
              << row.fault.quantity << ", " << process->GetProcessName();
        }
        EXPECT_EQ(step->PostStepDoIt(*process)->GetNumberOfSecondaries(), 0)
            << row.fault.quantity << ", " << process->GetProcessName();
      }
      EXPECT_TRUE(OneGuardWarning(handler, row.fault.quantity)) << process->GetProcessName();
    }
  }
}

TEST(SynchrotronTest, PhotonTakingAllTheEnergyStopsTheEmitter) {
  // 1e6 tesla at gamma 1001: Ecr = 174 MeV, so a photon from far in the tail
  // exceeds the 511 MeV of kinetic energy.
  ZqUniformMagField field(CLHEP::Hep3Vector(0, 1e6, 0) * kTesla);
  ScopedWorldField world(&field);
  EmissionFixture f;
  CountingEngine engine;
  ScopedEngine scoped(engine);
  struct Case {
    const ZqParticleDefinition* particle;
    bool inMatter;
    ZqTrackStatus status;
  };
  const Case cases[] = {{Electron(), false, fAlive},
                        {Positron(), false, fAlive},
                        {Electron(), true, fStopAndKill},
                        {Positron(), true, fStopButAlive}};
  for (const Case& c : cases) {
    auto step = MakeStep(c.particle, 1001.0);
    // In matter the tail below the last table entry is drawn from r = 1 - x.
    engine.Script({c.inMatter ? 1e-6 : 1.0 - 1e-6, 0.5, 0.1, 0.3});
    ZqParticleChange* change =
        c.inMatter ? step->PostStepDoIt(f.inMat) : step->PostStepDoIt(f.inField);
    ASSERT_EQ(change->GetNumberOfSecondaries(), 1);
    const double e = change->GetSecondary(0)->GetKineticEnergy();
    EXPECT_GT(e, step->GetTrack().GetKineticEnergy());
    EXPECT_NEAR(e / (CriticalEnergy(1001.0, 1e6 * kTesla) *
                     ZqSynchrotronRadiation::InvSynFracInt(1.0 - 1e-6)),
                1.0, 1e-5);
    EXPECT_EQ(change->GetEnergy(), 0.0);
    EXPECT_EQ(change->GetLocalEnergyDeposit(), 0.0);
    EXPECT_EQ(change->GetTrackStatus(), c.status);
  }
}

// ---- once-only and per-call prints ---------------------------------------------

TEST(SynchrotronTest, PrintsDescriptionForElectronAndStatisticsOnce) {
  ZqUniformMagField field(CLHEP::Hep3Vector(0, 1, 0) * kTesla);
  ScopedWorldField world(&field);
  ZqSynchrotronRadiation process("SynRad");
  EXPECT_EQ(process.GetVerboseLevel(), 1);
  EXPECT_EQ(process.GetProcessSubType(), 23);
  EXPECT_EQ(CountPrinted([&] { process.BuildPhysicsTable(*Electron()); },
                         "SynRad:  Incoherent Synchrotron Radiation\n"
                         "      good description for long magnets at all energies\n"),
            1);
  EXPECT_EQ(CountPrinted([&] { process.BuildPhysicsTable(*Positron()); }, "Incoherent"), 0);
  EXPECT_TRUE(process.IsApplicable(*Positron()));
  EXPECT_FALSE(process.IsApplicable(*ZqGamma::Definition()));

  // The statistics are printed by the first call of the whole program at most.
  auto step = MakeStep(Electron(), 1e4);
  ZqForceCondition condition = Forced;
  EXPECT_LE(CountPrinted(
                [&] {
                  process.GetMeanFreePath(step->GetTrack(), 0.0, &condition);
                  process.GetMeanFreePath(step->GetTrack(), 0.0, &condition);
                  process.GetRandomEnergySR(1e4, kTesla);
                  process.GetRandomEnergySR(1e4, kTesla);
                },
                "ZqSynchrotronRadiation::"),
            2);
  EXPECT_EQ(CountPrinted(
                [&] {
                  process.GetMeanFreePath(step->GetTrack(), 0.0, &condition);
                  process.GetRandomEnergySR(1e4, kTesla);
                },
                "ZqSynchrotronRadiation::"),
            0);
}
