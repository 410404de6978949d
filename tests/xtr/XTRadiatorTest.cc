// Tests of the seven XTR radiator descriptions: their construction, the limits
// in which their stack factors reduce to closed forms (one plate, large shape
// parameters, a straw in its own gas), the discrete-mode spectra against an
// independent resonance sum and against a fine numerical integral of the same
// stack factor over the angle, and the rise of a regular stack's yield with
// the Lorentz factor.
#include "support/ConsoleCapture.hh"
#include "support/RadiatorMedia.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"
#include "zqxrays/xtr/GammaXTRadiator.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/StrawTubeXTRadiator.hh"
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"
#include "zqxrays/xtr/XTRGammaRadModel.hh"
#include "zqxrays/xtr/XTRRegularRadModel.hh"
#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {
using Complex = std::complex<double>;
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kPi;

ZqLogicalVolume* Envelope() {
  return new ZqLogicalVolume(nullptr, Air(), "Envelope");
}

// Opens the protected state of any radiator to the tests.
template <class Radiator> class Probe : public Radiator {
public:
  using Radiator::Radiator;
  void SetStudy(double gamma, double maxAngle2) {
    this->fGamma = gamma;
    this->fTableMaxAngle2 = maxAngle2;
  }
  double AlphaPlate() const { return this->fAlphaPlate; }
  double AlphaGas() const { return this->fAlphaGas; }
  bool EmitAtExit() const { return this->fEmitAtExit; }
  int PlateCount() const { return this->fPlateCount; }
};

// The regular stack used throughout: polypropylene foils of 15 um with 200 um air gaps.
constexpr double kFoil = 0.015; // mm
constexpr double kGap = 0.2;    // mm

template <class Radiator> std::unique_ptr<Probe<Radiator>> Regular(int plates) {
  ConsoleCapture quiet;
  return std::make_unique<Probe<Radiator>>(Envelope(), Foil(), Air(), kFoil, kGap, plates);
}

// Independent resonance sum of a transparent regular stack: interference order
// k is emitted where the phase slip of one period, (tp + tg)(1/gamma^2 + theta^2)E/(2 hbar c)
// + (tp wp^2 + tg wg^2)/(2 hbar c E), equals 2 pi k. Each order contributes
// 4 N (c1 + c2)^2 / E sin^2(pi tp (k + c2)/(tp + tg)) |k - m| / ((k - c1)^2 (k + c2)^2).
double ResonanceSpectrum(double energy, double gamma, double wp2, double wg2, int plates,
                         int modes) {
  const double period = kFoil + kGap;
  const double twoPiHbarc2 = 4.0 * kPi * kHbarc; // 2 pi over the phase's 1/(2 hbar c)
  const double m =
      (period * energy / (gamma * gamma) + (kFoil * wp2 + kGap * wg2) / energy) / twoPiHbarc2;
  const double c = (wp2 - wg2) / (twoPiHbarc2 * energy);
  const double c1 = kFoil * c;
  const double c2 = kGap * c;
  const int kMin = static_cast<int>(std::ceil(m));
  double sum = 0.0;
  for (int k = kMin; k < kMin + modes; ++k) {
    const double s = std::sin(kPi * kFoil * (k + c2) / period);
    sum += s * s * std::abs(k - m) / ((k - c1) * (k - c1) * (k + c2) * (k + c2));
  }
  return 4.0 * plates * (c1 + c2) * (c1 + c2) * sum / energy;
}

// Simpson rule on n (even) intervals of [a, b] after the change of variable
// x = a + (b - a)(1 - cos(pi t)) / 2, which crowds the nodes towards both ends:
// there sit the narrow resonance peaks of a regular stack.
double EndCrowdedSimpson(const std::function<double(double)>& f, double a, double b, int n) {
  const auto g = [&](double t) {
    return f(a + 0.5 * (b - a) * (1.0 - std::cos(kPi * t))) * 0.5 * (b - a) * kPi *
           std::sin(kPi * t);
  };
  const double h = 1.0 / n;
  double sum = g(0.0) + g(1.0);
  for (int i = 1; i < n; ++i) {
    sum += (i % 2 == 1 ? 4.0 : 2.0) * g(i * h);
  }
  return sum * h / 3.0;
}
} // namespace

// What a constructor leaves behind: its own console lines (after the base's,
// which end with the gas plasma energy), the shape parameters and the exit flag.
struct Construction {
  std::string lines;
  double alphaPlate;
  double alphaGas;
  bool emitAtExit;
  ZqProcessType type;
};

template <class Radiator, class... Args> Construction Construct(Args... args) {
  ConsoleCapture console;
  const Probe<Radiator> probe(Envelope(), args...);
  const std::string text = console.Text();
  const std::size_t tail = text.find(" eV\n", text.find("gas plasma energy = "));
  return {tail == std::string::npos ? "<no base lines>" : text.substr(tail + 4), probe.AlphaPlate(),
          probe.AlphaGas(), probe.EmitAtExit(), probe.GetProcessType()};
}

TEST(XTRadiatorTest, ConstructorsSetShapesExitFlagAndPrintTheirLines) {
  struct Case {
    const char* name;
    Construction actual;
    std::string lines;
    double alphaPlate;
    double alphaGas;
    bool emitAtExit;
  };
  const auto* foil = Foil();
  const auto* air = Air();
  const Case cases[] = {
      {"regular radiator", Construct<ZqRegularXTRadiator>(foil, air, kFoil, kGap, 100),
       "Regular X-ray TR  radiator EM process is called\nfAlphaPlate = 10000 ; fAlphaGas = 1000\n",
       10000.0, 1000.0, false},
      {"regular model", Construct<ZqXTRRegularRadModel>(foil, air, kFoil, kGap, 100),
       " XTR Regular discrete radiator model is called\n", 0.0, 0.0, true},
      {"transparent radiator", Construct<ZqTransparentRegXTRadiator>(foil, air, kFoil, kGap, 100),
       "Regular transparent X-ray TR  radiator EM process is called\n", 10000.0, 1000.0, false},
      {"transparent model", Construct<ZqXTRTransparentRegRadModel>(foil, air, kFoil, kGap, 100),
       "Regular transparent X-ray TR  radiator EM process is called\n", 10000.0, 1000.0, true},
      {"gamma radiator", Construct<ZqGammaXTRadiator>(20.0, 5.0, foil, air, kFoil, kGap, 100),
       "Gammma distributed X-ray TR radiator model is called\nfAlphaPlate = 20 ; fAlphaGas = 5\n",
       20.0, 5.0, false},
      {"gamma model", Construct<ZqXTRGammaRadModel>(20.0, 5.0, foil, air, kFoil, kGap, 100),
       "Gammma distributed X-ray TR radiator model is called\nfAlphaPlate = 20 ; fAlphaGas = 5\n",
       20.0, 5.0, true},
      {"straw, uniform tracks",
       Construct<ZqStrawTubeXTRadiator>(Kapton(), Xenon(), 0.03, 4.0, foil, true),
       "Straw tube X-ray TR  radiator EM process is called\n"
       "straw uniform shooting: fAlphaPlate = 0.333333 ; fAlphaGas = 12.4\n"
       "medium material = Polypropylene\n",
       1.0 / 3.0, 12.4, false},
      {"straw, isotropic tracks",
       Construct<ZqStrawTubeXTRadiator>(Kapton(), Xenon(), 0.03, 4.0, foil, false),
       "Straw tube X-ray TR  radiator EM process is called\n"
       "straw isotropical shooting: fAlphaPlate = 0.5 ; fAlphaGas = 5\n"
       "medium material = Polypropylene\n",
       0.5, 5.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The straw's last line, its medium plasma energy, is checked on its own below.
    EXPECT_EQ(c.actual.lines.substr(0, c.lines.size()), c.lines);
    EXPECT_DOUBLE_EQ(c.actual.alphaPlate, c.alphaPlate);
    EXPECT_DOUBLE_EQ(c.actual.alphaGas, c.alphaGas);
    EXPECT_EQ(c.actual.emitAtExit, c.emitAtExit);
    EXPECT_EQ(c.actual.type, fElectromagnetic);
  }
}

// Photon energies (MeV), Lorentz factors and squared angles (rad^2) spanning
// the XTR range: absorbing and transparent foils, below and above saturation,
// inside and outside the 1/gamma cone.
struct Point {
  double energy;
  double gamma;
  double theta2;
};
const Point kPoints[] = {{0.003, 2000.0, 2.0e-7},
                         {0.008, 5000.0, 1.0e-6},
                         {0.015, 1.0e4, 3.0e-5},
                         {0.03, 800.0, 5.0e-6},
                         {0.06, 3.0e4, 1.0e-7}};

TEST(XTRadiatorTest, GammaRadiatorWithRegularShapesGivesTheRegularStackFactor) {
  ConsoleCapture quiet;
  for (const int plates : {1, 2, 100}) {
    SCOPED_TRACE(plates);
    const ZqRegularXTRadiator regular(Envelope(), Foil(), Air(), kFoil, kGap, plates);
    const ZqGammaXTRadiator gamma(Envelope(), 10000.0, 1000.0, Foil(), Air(), kFoil, kGap, plates);
    for (const Point& p : kPoints) {
      SCOPED_TRACE(p.energy);
      const double s = regular.GetStackFactor(p.energy, p.gamma, p.theta2);
      EXPECT_EQ(gamma.GetStackFactor(p.energy, p.gamma, p.theta2), s);
    }
  }
}

TEST(XTRadiatorTest, OnePlateStackFactorsReduceToTwoInterfaces) {
  ConsoleCapture quiet;
  const ZqTransparentRegXTRadiator transparent(Envelope(), Foil(), Air(), kFoil, kGap, 1);
  const ZqXTRGammaRadModel gammaModel(Envelope(), 20.0, 5.0, Foil(), Air(), kFoil, kGap, 1);
  for (const Point& p : kPoints) {
    SCOPED_TRACE(p.energy);
    const double mup = transparent.GetPlateLinearPhotoAbs(p.energy);
    const double mug = transparent.GetGasLinearPhotoAbs(p.energy);
    const double zp = transparent.GetPlateFormationZone(p.energy, p.gamma, p.theta2);
    const double zg = transparent.GetGasFormationZone(p.energy, p.gamma, p.theta2);
    const Complex f = transparent.OneInterfaceXTRdEdx(p.energy, p.gamma, p.theta2);
    {
      // One period: 2 Re(F ((1 - Hp)(1 - Hg) + (1 - r t) Hg (1 - Hp)^2 / (1 - H)) / (1 - H)).
      const double r = std::exp(-0.5 * mup * kFoil);
      const double t = std::exp(-0.5 * mug * kGap);
      const Complex hp = r * std::exp(Complex(0.0, -kFoil / zp));
      const Complex hg = t * std::exp(Complex(0.0, -kGap / zg));
      const Complex h = hp * hg;
      const Complex s =
          ((1.0 - hp) * (1.0 - hg) + (1.0 - r * t) * hg * (1.0 - hp) * (1.0 - hp) / (1.0 - h)) /
          (1.0 - h);
      const double expected = 2.0 * (f * s).real();
      EXPECT_NEAR(transparent.GetStackFactor(p.energy, p.gamma, p.theta2), expected,
                  1e-9 * std::abs(expected));
    }
    {
      // One period of the gamma model: X1 + (Qp - Hp)(1 - Hp) Hg / (1 - H).
      const double qp = std::pow(1.0 + mup * kFoil / 20.0, -20.0);
      const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(kFoil, mup, zp, 20.0);
      const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(kGap, mug, zg, 5.0);
      const Complex h = hp * hg;
      const Complex x1 = (0.5 * (1.0 + qp) * (1.0 + h) - hp - qp * hg) / (1.0 - h);
      const Complex s = x1 + (qp - hp) * (1.0 - hp) * hg / (1.0 - h);
      const double expected = 2.0 * (f * s).real();
      EXPECT_NEAR(gammaModel.GetStackFactor(p.energy, p.gamma, p.theta2), expected,
                  1e-9 * std::abs(expected));
    }
  }
}

TEST(XTRadiatorTest, DiscreteSpectraCoincideWithoutAbsorption) {
  // At 80 keV the K edges of C, N and O lie far below: a thin foil stack
  // absorbs almost nothing, and every spectrum becomes the transparent
  // resonance sum, 4 N (c1 + c2)^2 sum / E (the transparent model over 20 modes).
  const auto regular = Regular<ZqRegularXTRadiator>(100);
  const auto regularModel = Regular<ZqXTRRegularRadModel>(100);
  const auto transparent = Regular<ZqTransparentRegXTRadiator>(100);
  const auto transparentModel = Regular<ZqXTRTransparentRegRadModel>(100);
  const double energy = 0.08;
  const double gamma = 5000.0;
  // First-order deviation of each damped form: N (mu_p tp + mu_g tg).
  const double deviation = 100 * (regular->GetPlateLinearPhotoAbs(energy) * kFoil +
                                  regular->GetGasLinearPhotoAbs(energy) * kGap);
  ASSERT_LT(deviation, 1e-3);
  const double wp2 = regular->GetPlatePlasmaEnergy2();
  const double wg2 = regular->GetGasPlasmaEnergy2();
  const double fifty = ResonanceSpectrum(energy, gamma, wp2, wg2, 100, 50);
  const double twenty = ResonanceSpectrum(energy, gamma, wp2, wg2, 100, 20);
  regular->SetStudy(gamma, 0.001);
  regularModel->SetStudy(gamma, 0.001);
  transparent->SetStudy(gamma, 0.001);
  transparentModel->SetStudy(gamma, 0.001);
  EXPECT_NEAR(regular->SpectralXTRdEdx(energy), fifty, deviation * fifty);
  EXPECT_NEAR(regularModel->SpectralXTRdEdx(energy), fifty, deviation * fifty);
  EXPECT_NEAR(transparent->SpectralXTRdEdx(energy), fifty, 1e-12 * fifty);
  EXPECT_NEAR(transparentModel->SpectralXTRdEdx(energy), twenty, deviation * twenty);
  EXPECT_LT(twenty, fifty); // the 30 further modes add light
}

TEST(XTRadiatorTest, ModeTablesAtVerbosityThree) {
  const auto regular = Regular<ZqRegularXTRadiator>(100);
  const auto transparentModel = Regular<ZqXTRTransparentRegRadModel>(100);
  regular->SetStudy(3000.0, 0.001);
  transparentModel->SetStudy(3000.0, 0.001);
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      out.push_back(line);
    }
    return out;
  };
  {
    ConsoleCapture console;
    regular->SpectralXTRdEdx(0.01);
    EXPECT_TRUE(console.Text().empty()) << "nothing below verbosity 3";
  }
  regular->SetVerboseLevel(3);
  transparentModel->SetVerboseLevel(3);
  ConsoleCapture console;
  regular->SpectralXTRdEdx(0.01);
  const std::vector<std::string> table = lines(console.Text());
  ASSERT_EQ(table.size(), 53u); // dump, zone constants, kMin/kMax, 50 modes
  EXPECT_EQ(table[0].rfind(" dump = ", 0), 0u);
  int kMin = 0;
  int kMax = 0;
  ASSERT_EQ(std::sscanf(table[2].c_str(), "kMin = %d;    kMax = %d", &kMin, &kMax), 2);
  EXPECT_EQ(kMax - kMin, 49);
  EXPECT_EQ(std::stoi(table[3]), kMin);
  EXPECT_EQ(std::stoi(table[52]), kMax);
  transparentModel->SpectralXTRdEdx(0.01);
  EXPECT_EQ(lines(console.Text()).size(), 53u) << "the transparent model prints no modes";
}

TEST(XTRadiatorTest, DiscreteModesAgreeWithTheAngularIntegralOfTheStackFactor) {
  // The angular density of a regular stack is a comb of resonances, one per
  // interference order k at theta2_k = 4 pi hbar c (k - m) / ((tp + tg) E),
  // whose integral the mode sum gives in closed form. A Simpson rule over
  // theta2 between successive resonances (nodes crowded at the peaks), up past
  // the last mode summed, checks it; the peaks are as narrow as the stack's
  // absorption is weak, and the rule resolves them at these energies. Where
  // the foils grow transparent (20 keV and up here) the closed form and the
  // integral part by a few per cent and more: the sum is a sharp-resonance limit.
  const auto transparent = Regular<ZqTransparentRegXTRadiator>(20);
  const double gamma = 1.0e4;
  transparent->SetStudy(gamma, 0.001);
  const double wp2 = transparent->GetPlatePlasmaEnergy2();
  const double wg2 = transparent->GetGasPlasmaEnergy2();
  const auto stack = [&](double energy) {
    return [&, energy](double v) {
      return std::max(0.0, transparent->GetStackFactor(energy, gamma, v));
    };
  };
  for (const double energy : {0.005, 0.01}) {
    SCOPED_TRACE(energy);
    const double spacing = 4.0 * kPi * kHbarc / ((kFoil + kGap) * energy);
    const double m =
        ((kFoil + kGap) * energy / (gamma * gamma) + (kFoil * wp2 + kGap * wg2) / energy) /
        (4.0 * kPi * kHbarc);
    const int kMin = static_cast<int>(std::ceil(m));
    double integral = EndCrowdedSimpson(stack(energy), 0.0, spacing * (kMin - m), 2000);
    for (int k = kMin; k < kMin + 60; ++k) {
      integral += EndCrowdedSimpson(stack(energy), spacing * (k - m), spacing * (k + 1 - m), 2000);
    }
    EXPECT_NEAR(transparent->SpectralXTRdEdx(energy), integral, 0.01 * integral);
  }
}

TEST(XTRadiatorTest, StrawTubeReducesWithItsOwnGasOrWallOutside) {
  ConsoleCapture console;
  const double wall = 0.03; // mm
  const double gas = 4.0;   // mm
  const Probe<ZqStrawTubeXTRadiator> inGas(Envelope(), Kapton(), Xenon(), wall, gas, Xenon(), true);
  const Probe<ZqStrawTubeXTRadiator> inWall(Envelope(), Kapton(), Xenon(), wall, gas, Kapton(),
                                            false);
  // One crossing of one wall: a single plate, radiator thickness wall + gas.
  EXPECT_EQ(inGas.PlateCount(), 1);
  EXPECT_DOUBLE_EQ(inGas.GetRadiatorThickness(), wall + gas);
  // The medium's plasma energy by the rule of the plate and gas: sqrt(4 pi r_e n_e) hbar c.
  EXPECT_DOUBLE_EQ(inWall.GetMediumPlasmaEnergy2(), inWall.GetPlatePlasmaEnergy2());
  EXPECT_DOUBLE_EQ(inGas.GetMediumPlasmaEnergy2(), inGas.GetGasPlasmaEnergy2());
  EXPECT_NE(console.Text().find("medium plasma energy = "), std::string::npos);

  for (const Point& p : kPoints) {
    SCOPED_TRACE(p.energy);
    EXPECT_EQ(inGas.GetStackFactor(p.energy, p.gamma, 0.0), 0.0);
    // The medium's operations are the plate's or the gas's of the same material.
    EXPECT_DOUBLE_EQ(inGas.GetMediumLinearPhotoAbs(p.energy), inGas.GetGasLinearPhotoAbs(p.energy));
    EXPECT_DOUBLE_EQ(inWall.GetMediumLinearPhotoAbs(p.energy),
                     inWall.GetPlateLinearPhotoAbs(p.energy));
    EXPECT_DOUBLE_EQ(inGas.GetMediumFormationZone(p.energy, p.gamma, p.theta2),
                     inGas.GetGasFormationZone(p.energy, p.gamma, p.theta2));
    EXPECT_DOUBLE_EQ(inWall.GetMediumFormationZone(p.energy, p.gamma, p.theta2),
                     inWall.GetPlateFormationZone(p.energy, p.gamma, p.theta2));
    EXPECT_NEAR(std::abs(inWall.GetMediumComplexFZ(p.energy, p.gamma, p.theta2) -
                         inWall.GetPlateComplexFZ(p.energy, p.gamma, p.theta2)),
                0.0, 1e-14 * inWall.GetPlateFormationZone(p.energy, p.gamma, p.theta2));
    for (const auto* straw : {&inGas, &inWall}) {
      const double zp = straw->GetPlateFormationZone(p.energy, p.gamma, p.theta2);
      const double zg = straw->GetGasFormationZone(p.energy, p.gamma, p.theta2);
      const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(
          wall, straw->GetPlateLinearPhotoAbs(p.energy), zp, straw->AlphaPlate());
      const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(
          gas, straw->GetGasLinearPhotoAbs(p.energy), zg, straw->AlphaGas());
      const Complex h = hp * hg;
      const Complex f = straw->OneInterfaceXTRdEdx(p.energy, p.gamma, p.theta2);
      // The gas outside: the wall/gas amplitude a radiates at three boundaries,
      // a^2 ((1 - Hg) + (1 - H Hp) - 2 Hp (1 - Hg)); the wall material outside:
      // the medium/wall boundary is none, leaving the single interface times (1 - Hg).
      const Complex s =
          straw == &inGas ? (1.0 - hg) + (1.0 - h * hp) - 2.0 * hp * (1.0 - hg) : 1.0 - hg;
      const double expected = 2.0 * (f * s).real();
      EXPECT_NEAR(straw->GetStackFactor(p.energy, p.gamma, p.theta2), expected,
                  1e-9 * std::abs(expected));
    }
  }
}

TEST(XTRadiatorTest, RegularStackYieldRisesFromOnsetToSaturation) {
  // A foil radiates once its formation zone in the gas, of order
  // 2 hbar c gamma^2 / E, outgrows the foil, and the yield saturates when the
  // zone reaches the gap (gamma of some thousands for 15 um foils and 200 um
  // gaps): from next to nothing at gamma 108 to a plateau of about one photon.
  const auto regular = Regular<ZqRegularXTRadiator>(100);
  {
    ConsoleCapture quiet;
    regular->BuildPhysicsTable(*ZqElectron::Electron());
  }
  const ZqPhysicsTable& table = *regular->GetEnergyTable();
  std::vector<double> perCrossing;
  for (std::size_t i = 0; i < table.size(); ++i) {
    perCrossing.push_back((*table(i))(0) * regular->GetRadiatorThickness());
  }
  const double saturation = perCrossing.back();
  EXPECT_GT(saturation, 0.5);
  EXPECT_LT(saturation, 5.0);
  EXPECT_LT(perCrossing.front(), 0.05 * saturation);
  for (std::size_t i = 1; i < perCrossing.size(); ++i) {
    EXPECT_GE(perCrossing[i], perCrossing[i - 1] * (1.0 - 1e-3)) << "bin " << i;
  }
  EXPECT_NEAR(perCrossing[perCrossing.size() - 6], saturation, 0.05 * saturation);
}

// A second radiator of a regular kind needs a name of its own: it must build
// the same resonance angle tables as the first under the kind's name.
template <class Radiator> void ExpectResonanceTablesUnderAnyName() {
  ConsoleCapture quiet;
  Radiator plain(Envelope(), Foil(), Air(), kFoil, kGap, 100);
  Radiator labelled(Envelope(), Foil(), Air(), kFoil, kGap, 100, "second radiator");
  plain.BuildAngleForEnergyBank();
  labelled.BuildAngleForEnergyBank();
  ASSERT_EQ(labelled.GetAngleTableBank().size(), 50u);
  for (int i : {0, 20, 49}) {
    for (int j : {0, 25, 49}) {
      const auto* v =
          dynamic_cast<const ZqPhysicsFreeVector*>((*labelled.GetAngleTableBank()[i])(j));
      ASSERT_NE(v, nullptr) << i << " " << j;
      const ZqPhysicsVector& reference = *(*plain.GetAngleTableBank()[i])(j);
      for (std::size_t m : {0u, 1u, 30u}) {
        EXPECT_EQ(v->Energy(m), reference.Energy(m));
        EXPECT_EQ((*v)(m), reference(m));
      }
    }
  }
}

TEST(XTRadiatorTest, RegularKindsTakeResonanceAngleTablesUnderAnyName) {
  ExpectResonanceTablesUnderAnyName<ZqRegularXTRadiator>();
  ExpectResonanceTablesUnderAnyName<ZqXTRRegularRadModel>();
  ExpectResonanceTablesUnderAnyName<ZqTransparentRegXTRadiator>();
  ExpectResonanceTablesUnderAnyName<ZqXTRTransparentRegRadModel>();
  // The irregular kinds integrate their stack factors, whatever they are called.
  ConsoleCapture quiet;
  EXPECT_FALSE(
      ZqGammaXTRadiator(Envelope(), 20.0, 5.0, Foil(), Air(), kFoil, kGap, 100, "RegularXTRadiator")
          .GetResonanceAngleTables());
  EXPECT_FALSE(ZqStrawTubeXTRadiator(Envelope(), Kapton(), Xenon(), 0.03, 4.0, Foil(), true,
                                     "TranspRegXTRadiator")
                   .GetResonanceAngleTables());
}

TEST(XTRadiatorTest, TransparentModelAddsComptonAttenuationWhenAsked) {
  // The photons of period i cross the N - i periods behind it: the model's
  // spectrum carries the geometric series (1 - e^(-N a)) / (1 - e^(-a)) of the
  // attenuation a of one period, to which Compton scattering adds when asked.
  // At 60 keV it outweighs photo-absorption in polypropylene by far.
  const auto model = Regular<ZqXTRTransparentRegRadModel>(100);
  model->SetStudy(5000.0, 0.001);
  const double energy = 0.06;
  const double photo =
      kFoil * model->GetPlateLinearPhotoAbs(energy) + kGap * model->GetGasLinearPhotoAbs(energy);
  const double total =
      photo + kFoil * model->GetPlateCompton(energy) + kGap * model->GetGasCompton(energy);
  ASSERT_GT(total, 3.0 * photo);
  const auto series = [](double a) { return (1.0 - std::exp(-100.0 * a)) / (1.0 - std::exp(-a)); };
  const double without = model->SpectralXTRdEdx(energy);
  model->SetIncludeCompton(true);
  const double with = model->SpectralXTRdEdx(energy);
  EXPECT_NEAR(with / without, series(total) / series(photo), 1e-9);
  EXPECT_LT(with / without, 0.995);
}

// A worker instance of every radiator kind (CloneForWorker, for another
// thread) is of the same kind with the same stack and shape, shares the
// master's tables (or their absence), and leaves the envelope to the master,
// whichever of the two goes first; a class derived from a kind without cloning itself has none.
TEST(XTRadiatorTest, EveryKindClonesItselfWithItsStackAndTables) {
  ConsoleCapture quiet;
  std::vector<std::unique_ptr<ZqVXTRenergyLoss>> kinds;
  kinds.push_back(
      std::make_unique<ZqRegularXTRadiator>(Envelope(), Foil(), Air(), kFoil, kGap, 30));
  kinds.push_back(
      std::make_unique<ZqXTRRegularRadModel>(Envelope(), Foil(), Air(), kFoil, kGap, 30));
  kinds.push_back(
      std::make_unique<ZqTransparentRegXTRadiator>(Envelope(), Foil(), Air(), kFoil, kGap, 30));
  kinds.push_back(
      std::make_unique<ZqXTRTransparentRegRadModel>(Envelope(), Foil(), Air(), kFoil, kGap, 30));
  kinds.push_back(
      std::make_unique<ZqGammaXTRadiator>(Envelope(), 7.0, 3.0, Foil(), Air(), kFoil, kGap, 30));
  kinds.push_back(
      std::make_unique<ZqXTRGammaRadModel>(Envelope(), 9.0, 4.0, Foil(), Air(), kFoil, kGap, 30));
  kinds.push_back(std::make_unique<ZqStrawTubeXTRadiator>(Envelope(), Kapton(), Xenon(), 0.06, 4.0,
                                                          Air(), false));
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    std::unique_ptr<ZqVXTRenergyLoss>& master = kinds[i];
    SCOPED_TRACE(master->GetProcessName());
    master->SetVerboseLevel(0);
    if (i == 0) {
      master->BuildEnergyTable(); // quick for this kind; the others share none yet
    }
    std::unique_ptr<ZqVProcess> clone = master->CloneForWorker();
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(typeid(*clone), typeid(*master));
    const auto& worker = static_cast<const ZqVXTRenergyLoss&>(*clone);
    EXPECT_EQ(worker.GetEnergyTable(), master->GetEnergyTable());
    EXPECT_EQ(worker.GetRadiatorThickness(), master->GetRadiatorThickness());
    for (const double energy : {0.004, 0.012, 0.03}) {
      for (const double theta2 : {1e-7, 3e-6}) {
        EXPECT_EQ(worker.GetStackFactor(energy, 2000.0, theta2),
                  master->GetStackFactor(energy, 2000.0, theta2));
      }
    }
    // Half of the kinds lose their master first, the others their worker.
    if (i % 2 == 0) {
      master.reset();
    }
  }
  Probe<ZqRegularXTRadiator> derived(Envelope(), Foil(), Air(), kFoil, kGap, 30);
  EXPECT_EQ(derived.CloneForWorker(), nullptr);
}
