// Tests of the XTR process core and of the complex layer factors shared by the
// radiators. Physics checks use independent forms: the classic single-boundary
// formula, Klein-Nishina, numerical integration by adaptive Simpson and the
// resonance condition of a regular stack. Table and sampler checks use a probe
// whose stack factor is a polynomial in energy and angle with coefficients
// that grow with the Lorentz factor, so that every table is known in closed
// form and differs from its neighbours; scripted draws then pin every
// sampled photon.
#include "zqxrays/xtr/VXTRenergyLoss.hh"
#include "support/ConsoleCapture.hh"
#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "support/RadiatorMedia.hh"
#include "support/RecordingExceptionHandler.hh"
#include "support/ScratchDirectory.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"

#include <CLHEP/Vector/Rotation.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kSpeedOfLight;

// Gives tests access to the working fields a study sets.
class XtrProbe : public ZqVXTRenergyLoss {
public:
  using ZqVXTRenergyLoss::ZqVXTRenergyLoss;
  void SetStudy(double gamma, double maxAngle2) {
    fGamma = gamma;
    fTableMaxAngle2 = maxAngle2;
    fTableMinEnergyTR = fTheMinEnergyTR;
    fTableMaxEnergyTR = fTheMaxEnergyTR;
  }
  void SetEnergyWindow(double emin, double emax) {
    fTheMinEnergyTR = emin;
    fTheMaxEnergyTR = emax;
  }
  void ForgetLorentzFactor() { fGamma = 0.0; }
  double TableMaxAngle2() const { return fTableMaxAngle2; }
  double CurrentEnergy() const { return fCurrentEnergy; }
  double CurrentAngle2() const { return fCurrentAngle2; }
  int BinTR() const { return fBinTR; }
  int TotBin() const { return fTotBin; }
};

// A stack factor that does not depend on energy or angle: every table is then
// known in closed form (photon number linear in energy, angles uniform in theta2).
class ConstantStackProbe : public XtrProbe {
public:
  static constexpr double kStack = 2.0e4; // 1/MeV
  using XtrProbe::XtrProbe;
  double GetStackFactor(double, double, double) const override { return kStack; }
};

// Adaptive Simpson quadrature, independent of the Gauss-Legendre rules.
double Simpson(const std::function<double(double)>& f, double a, double b, double fa, double fm,
               double fb, double whole, double tolerance, int depth) {
  const double m = 0.5 * (a + b);
  const double lm = 0.5 * (a + m);
  const double rm = 0.5 * (m + b);
  const double flm = f(lm);
  const double frm = f(rm);
  const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
  const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
  if (depth <= 0 || std::abs(left + right - whole) <= 15.0 * tolerance) {
    return left + right + (left + right - whole) / 15.0;
  }
  return Simpson(f, a, m, fa, flm, fm, left, 0.5 * tolerance, depth - 1) +
         Simpson(f, m, b, fm, frm, fb, right, 0.5 * tolerance, depth - 1);
}

// Relative tolerance: the absolute one is scaled by a coarse estimate of the integral.
double Simpson(const std::function<double(double)>& f, double a, double b, double tolerance) {
  const double fa = f(a);
  const double fb = f(b);
  const double fm = f(0.5 * (a + b));
  double scale = 0.0;
  for (int i = 0; i < 1000; ++i) {
    scale += std::abs(f(a + (i + 0.5) * (b - a) / 1000.0)) * (b - a) / 1000.0;
  }
  return Simpson(f, a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb), tolerance * scale, 24);
}

std::vector<std::string> ReadLines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// An envelope box placed in a world box, and tracks and steps inside it.
struct RadiatorGeometry {
  static constexpr double kHalf[3] = {10.0, 20.0, 30.0}; // mm

  explicit RadiatorGeometry(const CLHEP::HepRotation* rotation = nullptr,
                            CLHEP::Hep3Vector translation = CLHEP::Hep3Vector(5.0, -3.0, 100.0))
      : worldSolid("World", 1000.0, 1000.0, 1000.0), envelopeSolid("Envelope", 10.0, 20.0, 30.0),
        world(&worldSolid, Air(), "World"),
        envelope(new ZqLogicalVolume(&envelopeSolid, Air(), "Envelope")),
        worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "World", nullptr),
        envelopePlacement(rotation, translation, envelope, "Envelope", &world),
        centre(translation) {}

  ZqTouchableHandle Inside() const {
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(
        std::vector<const ZqVPhysicalVolume*>{&worldPlacement, &envelopePlacement}));
  }
  ZqTouchableHandle Outside() const {
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(
        std::vector<const ZqVPhysicalVolume*>{&worldPlacement}));
  }
  // A step of 1 mm along +z from 7 ns that ends at the envelope's centre,
  // where the process acts. Only its end is placed in a volume, the one the
  // process reads: the envelope, or the world for a step outside it.
  std::unique_ptr<ZqStepDriver> Step(const ZqParticleDefinition* type, double tkin,
                                     bool inside = true) {
    auto step = std::make_unique<ZqStepDriver>(
        type, tkin, Air(), centre - CLHEP::Hep3Vector(0, 0, 1), CLHEP::Hep3Vector(0, 0, 1), 1.0);
    step->SetGlobalTime(7.0);
    step->SetPostStepVolume(inside ? Inside() : Outside(), fPostStepDoItProc);
    step->GetTrack().SetTrackID(42);
    return step;
  }

  ZqBox worldSolid;
  ZqBox envelopeSolid;
  ZqLogicalVolume world;
  ZqLogicalVolume* envelope; // given to the process, which deletes it
  ZqPVPlacement worldPlacement;
  ZqPVPlacement envelopePlacement;
  CLHEP::Hep3Vector centre;
};

// 100 polypropylene foils of 15 um with 200 um gaps of air.
template <class Probe>
std::unique_ptr<Probe> MakeRadiator(ZqLogicalVolume* envelope, const ZqString& name = "XTRProbe",
                                    int plates = 100) {
  ConsoleCapture quiet;
  return std::make_unique<Probe>(envelope, Foil(), Air(), 0.015, 0.2, plates, name);
}
} // namespace

// ---------------------------------------------------------------------------

TEST(XTRLayerFactorsTest, PowersAgreeWithTheStandardLibrary) {
  const std::complex<double> z(0.7, -1.3);
  for (int n : {0, 1, 2, 5, 17, 100, -1, -3}) {
    const std::complex<double> expected = std::pow(z, static_cast<double>(n));
    EXPECT_NEAR(std::abs(ZqXTRLayerFactors::IntegerPower(z, n) - expected), 0.0,
                1e-12 * std::abs(expected))
        << "n = " << n;
  }
  for (double y : {-1000.0, -0.5, 0.3, 2.0}) {
    const std::complex<double> expected = std::pow(z, y);
    EXPECT_NEAR(std::abs(ZqXTRLayerFactors::ComplexPower(z, y) - expected), 0.0,
                1e-12 * std::abs(expected))
        << "y = " << y;
  }
  // A positive real base gives the real power exactly, without imaginary part.
  const std::complex<double> real = ZqXTRLayerFactors::ComplexPower({1.5, 0.0}, -2.5);
  EXPECT_EQ(real.real(), std::pow(1.5, -2.5));
  EXPECT_EQ(real.imag(), 0.0);
  // Principal branch on the negative real axis: (-1)^0.5 = i.
  const std::complex<double> root = ZqXTRLayerFactors::ComplexPower({-1.0, 0.0}, 0.5);
  EXPECT_NEAR(root.real(), 0.0, 1e-15);
  EXPECT_NEAR(root.imag(), 1.0, 1e-15);
}

TEST(XTRLayerFactorsTest, GammaFactorTendsToTheRegularFactor) {
  // Mean of exp(-t (mu/2 + i/Z)) over a gamma distribution of t: for a large
  // shape parameter the thickness is sharp and the factor becomes the regular one.
  const double t = 0.015, mu = 3.0, zone = 0.004;
  const std::complex<double> regular = ZqXTRLayerFactors::RegularLayerFactor(mu, t, t / zone);
  EXPECT_NEAR(std::abs(regular), std::exp(-0.5 * mu * t), 1e-15);
  EXPECT_NEAR(std::arg(regular), -std::remainder(t / zone, 2 * kPi), 1e-12);
  double previous = 1.0;
  for (double alpha : {10.0, 1e3, 1e5}) {
    const double gap = std::abs(ZqXTRLayerFactors::GammaLayerFactor(t, mu, zone, alpha) - regular);
    EXPECT_LT(gap, previous) << "alpha = " << alpha;
    previous = gap;
  }
  EXPECT_LT(previous, 1e-4);
}

// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Tables, step limitation and emission, on a stack factor whose tables differ
// from one Lorentz-factor bin to the next and from one photon energy to the
// next, and are known in closed form.

namespace {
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
