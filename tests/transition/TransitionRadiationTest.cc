// Tests of transition radiation at interfaces: the Simpson integrals of the
// base, the forward X-ray TR densities, tables and emission, and the segment
// record handed to a pluggable model. Physics checks use the classic
// single-interface formula of an ultra-relativistic particle, written here from
// the media's plasma energies, integrated by adaptive Simpson quadrature.
#include "zqxrays/transition/TransitionRadiation.hh"
#include "support/ConsoleCapture.hh"
#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "support/RadiatorMedia.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/Region.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"
#include "zqxrays/transition/VTRModel.hh"
#include "zqxrays/transition/VTransitionRadiation.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace {
constexpr double kAlphaOverPi = ZqPhysicalConstants::kFineStructure / ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kElectronRadius;
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kProtonMass;
constexpr double kFourPi = 4.0 * ZqPhysicalConstants::kPi;

const ZqMaterial* Water() {
  return ZqMaterial::BuildNist("Water, Liquid");
}
const ZqMaterial* Vapour() {
  return ZqMaterial::BuildNist("Water Vapor");
}
int CoupleIndex(const ZqMaterial* material) {
  return ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(material)->GetIndex();
}

// Plasma energy (MeV) from the electron density: hbar omega_p = hbar c sqrt(4 pi r_e n_e).
double PlasmaEnergy(const ZqMaterial* material) {
  return kHbarc * std::sqrt(kFourPi * kElectronRadius * material->GetElectronDensity());
}

// Photons per MeV and per unit theta2 at one interface between media of plasma
// energies w1 and w2 (MeV), without the prefactor alpha / pi.
double ClassicDensity(double energy, double theta2, double gamma, double w1, double w2) {
  const double base = 1.0 / (gamma * gamma) + theta2;
  const double first = 1.0 / (base + w1 * w1 / (energy * energy));
  const double second = 1.0 / (base + w2 * w2 / (energy * energy));
  return theta2 / energy * (first - second) * (first - second);
}

// Adaptive Simpson quadrature with a relative tolerance.
double Adaptive(const std::function<double(double)>& f, double a, double b, double fa, double fm,
                double fb, double whole, double tolerance, int depth) {
  const double m = 0.5 * (a + b);
  const double flm = f(0.5 * (a + m));
  const double frm = f(0.5 * (m + b));
  const double left = (m - a) / 6.0 * (fa + 4.0 * flm + fm);
  const double right = (b - m) / 6.0 * (fm + 4.0 * frm + fb);
  if (depth <= 0 || std::abs(left + right - whole) <= 15.0 * tolerance) {
    return left + right + (left + right - whole) / 15.0;
  }
  return Adaptive(f, a, m, fa, flm, fm, left, 0.5 * tolerance, depth - 1) +
         Adaptive(f, m, b, fm, frm, fb, right, 0.5 * tolerance, depth - 1);
}
double Integral(const std::function<double(double)>& f, double a, double b, double relative) {
  // A coarse first estimate scales the tolerance.
  double scale = 0.0;
  for (int i = 0; i <= 64; ++i) {
    scale += std::abs(f(a + (b - a) * i / 64.0));
  }
  scale *= std::abs(b - a) / 65.0;
  const double fa = f(a);
  const double fm = f(0.5 * (a + b));
  const double fb = f(b);
  return Adaptive(f, a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb), relative * scale, 40);
}
// Over a log-spaced energy range, integrated in ln E.
double LogIntegral(const std::function<double(double)>& f, double a, double b, double relative) {
  return Integral([&](double u) { return f(std::exp(u)) * std::exp(u); }, std::log(a), std::log(b),
                  relative);
}

// Photons per crossing with energies in [emin, emax] and theta2 in [vmin, vmax],
// with alpha / pi; given a weight, the integral of weight(E, theta2) over them.
double ClassicCount(double gamma, double w1, double w2, double emin, double emax, double vmin,
                    double vmax, const std::function<double(double, double)>& weight = nullptr) {
  const auto overAngle = [&](double e) {
    const auto integrand = [&](double v) {
      return ClassicDensity(e, v, gamma, w1, w2) * (weight ? weight(e, v) : 1.0);
    };
    return Integral(integrand, vmin, vmax, 1e-8);
  };
  return kAlphaOverPi * LogIntegral(overAngle, emin, emax, 1e-7);
}

// A particle of any charge, registered once under its own name.
const ZqParticleDefinition* Charged(const char* name, double mass, double charge) {
  static std::vector<std::unique_ptr<ZqParticleDefinition>> owned;
  if (const ZqParticleDefinition* known = ZqParticleDefinition::FindParticle(name)) {
    return known;
  }
  owned.push_back(std::make_unique<ZqParticleDefinition>(name, mass, charge, 0, "test"));
  return owned.back().get();
}

// ---------------------------------------------------------------------------
// Base integrals on a separable cubic density, integrable exactly.
class CubicTR : public ZqTransitionRadiation {
public:
  CubicTR() : ZqTransitionRadiation("CubicTR", fElectromagnetic) {}
  static double P(double e) { return 2.0 - 3.0 * e + 0.5 * e * e * e; }
  static double PIntegral(double e) { return 2.0 * e - 1.5 * e * e + 0.125 * e * e * e * e; }
  static double Q(double v) { return 1.0 + v * v - 4.0 * v * v * v; }
  static double QIntegral(double v) { return v + v * v * v / 3.0 - v * v * v * v; }
  double SpectralAngleTRdensity(double e, double v) const override { return P(e) * Q(v); }
  void SetRanges(double emin, double emax, double vmax) {
    fIntegralMinEnergy = emin;
    fIntegralMaxEnergy = emax;
    fIntegralMaxAngle2 = vmax;
  }
};
} // namespace

TEST(TransitionRadiationTest, SimpsonIsExactOnCubicsAndOrientedByItsBounds) {
  CubicTR tr;
  const double v = 0.7;
  const double e = 1.3;
  const double energy = (CubicTR::PIntegral(4.0) - CubicTR::PIntegral(0.5)) * CubicTR::Q(v);
  const double angle = CubicTR::P(e) * (CubicTR::QIntegral(2.5) - CubicTR::QIntegral(-1.0));
  EXPECT_NEAR(tr.IntegralOverEnergy(0.5, 4.0, v), energy, 1e-13 * std::abs(energy));
  EXPECT_NEAR(tr.IntegralOverAngle(e, -1.0, 2.5), angle, 1e-13 * std::abs(angle));
  EXPECT_NEAR(tr.IntegralOverEnergy(4.0, 0.5, v), -energy, 1e-13 * std::abs(energy));
  EXPECT_EQ(tr.IntegralOverAngle(e, 2.5, 2.5), 0.0);

  // Both double integrals, against the product of the two exact integrals.
  EXPECT_EQ(tr.AngleIntegralDistribution(0.0, 1.0), 0.0);  // energy range still [0, 0]
  EXPECT_EQ(tr.EnergyIntegralDistribution(0.0, 1.0), 0.0); // theta2 range still [0, 0]
  tr.SetRanges(0.5, 4.0, 2.0);
  const double pFull = CubicTR::PIntegral(4.0) - CubicTR::PIntegral(0.5);
  const double angleDouble = pFull * (CubicTR::QIntegral(1.5) - CubicTR::QIntegral(0.2));
  const double energyDouble =
      (CubicTR::PIntegral(3.0) - CubicTR::PIntegral(1.0)) * CubicTR::QIntegral(2.0);
  EXPECT_NEAR(tr.AngleIntegralDistribution(0.2, 1.5), angleDouble, 1e-12 * std::abs(angleDouble));
  EXPECT_NEAR(tr.EnergyIntegralDistribution(1.0, 3.0), energyDouble,
              1e-12 * std::abs(energyDouble));
}

TEST(TransitionRadiationTest, ChargedParticlesOnlyForcedNeverLimiting) {
  CubicTR tr;
  EXPECT_EQ(tr.GetProcessSubType(), 24);
  struct Case {
    const ZqParticleDefinition* particle;
    bool applicable;
  };
  for (const Case& c : {Case{ZqElectron::Definition(), true}, Case{ZqAlpha::Definition(), true},
                        Case{Charged("trTwoThirds", 300.0, 2.0 / 3.0), true},
                        Case{ZqGamma::Definition(), false}, Case{ZqNeutron::Definition(), false}}) {
    EXPECT_EQ(tr.IsApplicable(*c.particle), c.applicable) << c.particle->GetParticleName();
  }
  ZqTrack track(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1000.0), 0.0, {});
  ZqForceCondition condition = NotForced;
  EXPECT_EQ(tr.GetMeanFreePath(track, 1.0, &condition), DBL_MAX);
  EXPECT_EQ(condition, Forced);
}

// ---------------------------------------------------------------------------
namespace {
// Gives tests the working state of the densities.
class ForwardProbe : public ZqForwardXrayTR {
public:
  using ZqForwardXrayTR::ZqForwardXrayTR;
  void SetMedia(double gamma, double w1, double w2) {
    fGamma = gamma;
    fFirstPlasmaEnergy2 = w1 * w1;
    fSecondPlasmaEnergy2 = w2 * w2;
  }
  void SetWindow(double minEnergy, double maxEnergy, double maxAngle2) {
    fTableMinEnergyTR = minEnergy;
    fTableMaxEnergyTR = maxEnergy;
    fTableMaxAngle2 = maxAngle2;
  }
  // The working state of one table bin: media of squared plasma energies s1
  // (left) and s2 (entered), the settings' photon energies.
  void SetBin(double gamma, double s1, double s2, double maxAngle2) {
    fGamma = gamma;
    fFirstPlasmaEnergy2 = s1;
    fSecondPlasmaEnergy2 = s2;
    SetWindow(fTheMinEnergyTR, fTheMaxEnergyTR, maxAngle2);
  }
  template <class Function> static double Simpson(Function f, double a, double b) {
    return SimpsonRule(f, a, b, fSympsonNumber);
  }
  double FirstPlasmaEnergy2() const { return fFirstPlasmaEnergy2; }
  int FirstCouple() const { return fFirstCoupleIndex; }
  int SecondCouple() const { return fSecondCoupleIndex; }
};

// A foil in an air world and the steps that cross between volumes of four media.
struct Interfaces {
  Interfaces()
      : worldSolid("TRWorld", 1000.0, 1000.0, 1000.0), slabSolid("TRSlab", 100.0, 100.0, 1.0),
        world(&worldSolid, Air(), "TRWorld"), foil(&slabSolid, Foil(), "TRFoil"),
        water(&slabSolid, Water(), "TRWater"), vapour(&slabSolid, Vapour(), "TRVapour"),
        worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "TRWorld", nullptr),
        foilPlacement(nullptr, CLHEP::Hep3Vector(), &foil, "TRFoil", &world),
        waterPlacement(nullptr, CLHEP::Hep3Vector(0, 0, 10), &water, "TRWater", &world),
        vapourPlacement(nullptr, CLHEP::Hep3Vector(0, 0, 20), &vapour, "TRVapour", &world) {}

  ZqTouchableHandle In(const ZqPVPlacement* placement) const {
    std::vector<const ZqVPhysicalVolume*> path{&worldPlacement};
    if (placement != &worldPlacement) {
      path.push_back(placement);
    }
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(path));
  }
  // A step of this length from one volume into another, ending with this status.
  std::unique_ptr<ZqStepDriver> Cross(const ZqPVPlacement* from, const ZqPVPlacement* to,
                                      const ZqParticleDefinition* type, double tkin,
                                      ZqStepStatus status = fGeomBoundary, double length = 0.5,
                                      CLHEP::Hep3Vector direction = CLHEP::Hep3Vector(0, 0, 1)) {
    auto crossing =
        std::make_unique<ZqStepDriver>(type, tkin, from->GetLogicalVolume()->GetMaterial(),
                                       CLHEP::Hep3Vector(), direction, length);
    crossing->SetTouchableHandle(In(from));
    crossing->SetPostStepVolume(In(to), status);
    return crossing;
  }

  ZqBox worldSolid;
  ZqBox slabSolid;
  ZqLogicalVolume world, foil, water, vapour;
  ZqPVPlacement worldPlacement, foilPlacement, waterPlacement, vapourPlacement;
};

// Lorentz factor of the lowest grid bin and of the top bin used by the tables.
double BinGamma(const ZqForwardXrayTR& process, int k) {
  return 1.0 + process.GetProtonEnergyGrid()->Energy(static_cast<std::size_t>(k)) / kProtonMass;
}

// A cumulative table as a sampler should read it: the fBinTR nodes of entry t,
// or of entries t and t + 1 weighted w1 and w2 (w2 = 0: entry t alone).
struct Cumulative {
  Cumulative(const ZqPhysicsTable& table, std::size_t t, double w1, double w2) {
    for (std::size_t j = 0; j < static_cast<std::size_t>(ZqForwardXrayTR::fBinTR); ++j) {
      const ZqPhysicsVector& a = *table[t];
      abscissa.push_back(w1 * a.Energy(j) + (w2 != 0.0 ? w2 * table[t + 1]->Energy(j) : 0.0));
      count.push_back(w1 * a[j] + (w2 != 0.0 ? w2 * (*table[t + 1])[j] : 0.0));
    }
  }
  double Total() const { return count.front(); }
  // The abscissa above which lies this share of the total, the count taken
  // linear between nodes.
  double Inverse(double share) const {
    const double p = share * Total();
    std::size_t i = 0;
    while (count[i + 1] > p) {
      ++i;
    }
    const double f = (count[i] - p) / (count[i] - count[i + 1]);
    return abscissa[i] + f * (abscissa[i + 1] - abscissa[i]);
  }
  std::vector<double> abscissa;
  std::vector<double> count;
};

// The squared angle between a photon and the z axis, from its sine.
double Theta2FromZ(const CLHEP::Hep3Vector& direction) {
  const double theta = std::asin(std::hypot(direction.x(), direction.y()));
  return theta * theta;
}
} // namespace

class ForwardXrayTRTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Interfaces volumes; // makes the couples of all four media
    fProcess = new ForwardProbe(Foil()->GetName(), Air()->GetName(), "ForwardXrayTRTest");
  }
  static void TearDownTestSuite() {
    delete fProcess;
    fProcess = nullptr;
  }
  static ForwardProbe* fProcess;
};
ForwardProbe* ForwardXrayTRTest::fProcess = nullptr;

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

// ---------------------------------------------------------------------------
namespace {
// Keeps a copy of every record it is handed.
class RecordingModel : public ZqVTRModel {
public:
  struct Record {
    std::vector<const ZqMaterial*> materials;
    std::vector<double> lengths;
    std::vector<CLHEP::Hep3Vector> normals;
    CLHEP::Hep3Vector start;
    double energy;
  };
  void ProduceFromSegments(ZqParticleChange& change,
                           const std::vector<const ZqMaterial*>& materials,
                           const std::vector<double>& lengths,
                           const std::vector<CLHEP::Hep3Vector>& normals,
                           const CLHEP::Hep3Vector& startPosition, const ZqTrack&) override {
    fRecords.push_back({materials, lengths, normals, startPosition, change.GetEnergy()});
  }
  void DescribeModel() const override { Zqcout << "RecordingModel"; }
  std::vector<Record> fRecords;
};

class SegmentProbe : public ZqVTransitionRadiation {
public:
  using ZqVTransitionRadiation::ZqVTransitionRadiation;
  int Segments() const { return fSegmentCount; }
  std::size_t ListSizes() const {
    return fMaterialList.size() + fSegmentLengths.size() + fSegmentNormals.size();
  }
};

// A radiator slab of foil and a gas gap in one region, in an air world.
struct Radiator {
  Radiator()
      : worldSolid("TRMWorld", 500.0, 500.0, 500.0), slabSolid("TRMSlab", 100.0, 100.0, 1.0),
        world(&worldSolid, Air(), "TRMWorld"), foil(&slabSolid, Foil(), "TRMFoil"),
        gap(&slabSolid, Air(), "TRMGap"), region("TRMRadiator"),
        worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "TRMWorld", nullptr),
        foilPlacement(nullptr, CLHEP::Hep3Vector(), &foil, "TRMFoil", &world),
        gapPlacement(nullptr, CLHEP::Hep3Vector(0, 0, 2), &gap, "TRMGap", &world) {
    foil.SetRegion(&region);
    gap.SetRegion(&region);
    process.SetRegion(&region);
    process.SetModel(&model);
  }
  ZqTouchableHandle In(const ZqPVPlacement* placement) const {
    std::vector<const ZqVPhysicalVolume*> path{&worldPlacement};
    if (placement != &worldPlacement) {
      path.push_back(placement);
    }
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(path));
  }
  // One step made in a material, ending in a volume: within it when the
  // volume is of that material, else entering it.
  ZqParticleChange* Step(const ZqMaterial* material, double length, const ZqPVPlacement* end,
                         CLHEP::Hep3Vector direction = CLHEP::Hep3Vector(0, 0, 1),
                         ZqTrackStatus status = fAlive,
                         CLHEP::Hep3Vector start = CLHEP::Hep3Vector()) {
    step = std::make_unique<ZqStepDriver>(ZqElectron::Definition(), 5e4, material, start, direction,
                                          length);
    if (end->GetLogicalVolume()->GetMaterial() == material) {
      step->SetTouchableHandle(In(end));
    } else {
      step->SetPostStepVolume(In(end));
    }
    step->GetTrack().SetTrackStatus(status);
    return step->PostStepDoIt(process);
  }

  ZqBox worldSolid, slabSolid;
  ZqLogicalVolume world, foil, gap;
  ZqRegion region;
  ZqPVPlacement worldPlacement, foilPlacement, gapPlacement;
  RecordingModel model;
  SegmentProbe process{"TRModelTest"};
  std::unique_ptr<ZqStepDriver> step;
};

// Makes the tracking navigator report no exit normal.
void ForgetExitNormal() {
  ZqNavigator* navigator =
      ZqTransportationManager::GetTransportationManager()->GetNavigatorForTracking();
  navigator->SetWorldVolume(navigator->GetWorldVolume()); // resets the navigator's state
}
} // namespace

TEST(VTransitionRadiationTest, StartsOnlyAboveTheLorentzFactorInsideTheRegion) {
  Radiator r;
  const ZqParticleDefinition* unitMass = Charged("trUnitMass", 1.0, 1.0);
  struct Case {
    double tkin; // MeV, for a mass of 1 MeV: gamma = tkin + 1
    const ZqPVPlacement* volume;
    ZqForceCondition condition;
  };
  for (const Case& c :
       {Case{99.0, &r.foilPlacement, NotForced}, Case{98.0, &r.foilPlacement, NotForced},
        Case{99.0 + 1e-9, &r.foilPlacement, StronglyForced},
        Case{1e5, &r.worldPlacement, NotForced}}) {
    ZqTrack track(new ZqDynamicParticle(unitMass, {0, 0, 1}, c.tkin), 0.0, {});
    track.SetTouchableHandle(r.In(c.volume));
    ZqForceCondition condition = Forced;
    EXPECT_EQ(r.process.GetMeanFreePath(track, 0.0, &condition), DBL_MAX);
    EXPECT_EQ(condition, c.condition) << "T " << c.tkin;
  }
  // While collecting every step is forced, wherever it is.
  ForgetExitNormal();
  r.Step(Foil(), 1.0, &r.foilPlacement);
  ZqTrack slow(new ZqDynamicParticle(unitMass, {0, 0, 1}, 1.0), 0.0, {});
  slow.SetTouchableHandle(r.In(&r.worldPlacement));
  ZqForceCondition condition = NotForced;
  r.process.GetMeanFreePath(slow, 0.0, &condition);
  EXPECT_EQ(condition, StronglyForced);
  EXPECT_TRUE(r.process.IsApplicable(*ZqElectron::Definition()));
  EXPECT_FALSE(r.process.IsApplicable(*ZqGamma::Definition()));
  // Transition radiation, like the other two processes of this kind.
  EXPECT_EQ(r.process.GetProcessSubType(), 24);
  EXPECT_EQ(ZqForwardXrayTR("NoMedia").GetProcessSubType(), 24);
}

TEST(VTransitionRadiationTest, SegmentsMergeByMaterialAndEndWhenThePassageEnds) {
  ForgetExitNormal();
  const CLHEP::Hep3Vector z(0, 0, 1);
  const CLHEP::Hep3Vector atLimit(std::sin(0.1), 0.0, std::cos(0.1));
  const CLHEP::Hep3Vector beyond(std::sin(0.1 + 1e-6), 0.0, std::cos(0.1 + 1e-6));
  {
    SCOPED_TRACE("three foil steps, the last into the gap, one gap step, then out of the region");
    Radiator r;
    r.Step(Foil(), 1.0, &r.foilPlacement, z, fAlive, CLHEP::Hep3Vector(1, 2, 3));
    r.Step(Foil(), 2.0, &r.foilPlacement);
    r.Step(Foil(), 3.0, &r.gapPlacement, atLimit); // exactly 0.1 rad: still collecting
    EXPECT_EQ(r.process.Segments(), 1);
    EXPECT_TRUE(r.model.fRecords.empty());
    r.Step(Air(), 4.0, &r.worldPlacement);
    ASSERT_EQ(r.model.fRecords.size(), 1u);
    const RecordingModel::Record& record = r.model.fRecords[0];
    EXPECT_EQ(record.materials, (std::vector<const ZqMaterial*>{Foil(), Air()}));
    EXPECT_EQ(record.lengths, (std::vector<double>{6.0, 4.0}));
    // No exit normal from the navigator: the particle's direction is kept.
    EXPECT_EQ(record.normals, (std::vector<CLHEP::Hep3Vector>{z, z}));
    EXPECT_EQ(record.start, CLHEP::Hep3Vector(1, 2, 3));
    EXPECT_EQ(r.process.Segments(), 0);
    EXPECT_EQ(r.process.ListSizes(), 0u);
  }
  struct Ending {
    const char* what;
    CLHEP::Hep3Vector direction;
    ZqTrackStatus status;
    ZqPVPlacement Radiator::*end;
  };
  for (const Ending& c :
       {Ending{"deflected beyond 0.1 rad", beyond, fAlive, &Radiator::gapPlacement},
        Ending{"stopped and killed", z, fStopAndKill, &Radiator::gapPlacement},
        Ending{"first step already out of the region", z, fAlive, &Radiator::worldPlacement}}) {
    SCOPED_TRACE(c.what);
    Radiator r;
    const bool single = c.end == &Radiator::worldPlacement;
    if (!single) {
      r.Step(Foil(), 1.0, &r.foilPlacement);
    }
    r.Step(Air(), 2.0, &(r.*c.end), c.direction, c.status);
    ASSERT_EQ(r.model.fRecords.size(), 1u);
    EXPECT_EQ(r.model.fRecords[0].materials.size(), single ? 1u : 2u);
    EXPECT_EQ(r.process.Segments(), 0);
  }
}

TEST(VTransitionRadiationTest, NewCollectionAfterTheModelCallAndFreshRecords) {
  ForgetExitNormal();
  Radiator r;
  r.Step(Foil(), 1.0, &r.worldPlacement, CLHEP::Hep3Vector(0, 0, 1), fAlive,
         CLHEP::Hep3Vector(0, 0, -5));
  r.Step(Air(), 2.0, &r.worldPlacement, CLHEP::Hep3Vector(0, 1, 0), fAlive,
         CLHEP::Hep3Vector(7, 0, 0));
  ASSERT_EQ(r.model.fRecords.size(), 2u);
  EXPECT_EQ(r.model.fRecords[1].start, CLHEP::Hep3Vector(7, 0, 0));
  EXPECT_EQ(r.model.fRecords[1].materials, (std::vector<const ZqMaterial*>{Air()}));
  EXPECT_EQ(r.model.fRecords[1].normals[0], CLHEP::Hep3Vector(0, 1, 0));
  // The record returned to the host starts from the track of this step, so no
  // earlier proposal is replayed; the model sees it initialised.
  const ZqParticleChange* change = r.Step(Foil(), 1.0, &r.foilPlacement);
  EXPECT_EQ(change->GetCurrentTrack(), &r.step->GetTrack());
  EXPECT_EQ(change->GetEnergy(), 5e4);
  EXPECT_EQ(r.model.fRecords[1].energy, 5e4);

  // Without a model the record is dropped at the end; nothing is printed.
  r.process.SetModel(nullptr);
  r.Step(Air(), 1.0, &r.worldPlacement);
  EXPECT_EQ(r.process.Segments(), 0);
  EXPECT_EQ(r.model.fRecords.size(), 2u);
  std::ostringstream text;
  std::streambuf* previous = Zqcout.rdbuf(text.rdbuf());
  r.process.PrintInfoDefinition();
  r.process.SetModel(&r.model);
  r.process.PrintInfoDefinition();
  Zqcout.rdbuf(previous);
  EXPECT_EQ(text.str(), "RecordingModel");
}

// A record left open by a track that ended otherwise goes on with the next
// tracks of its event, but a new event (its primary's first StartTracking)
// starts without it, so that an event never depends on the one before.
TEST(VTransitionRadiationTest, AnOpenRecordLastsTheEventAndNoLonger) {
  ForgetExitNormal();
  Radiator r;
  r.Step(Foil(), 1.0, &r.foilPlacement);
  ASSERT_EQ(r.process.Segments(), 1);
  ZqTrack secondary(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1e3), 0.0, {});
  secondary.SetParentID(1);
  r.process.StartTracking(&secondary);
  ZqTrack resumed(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1e3), 0.0, {});
  resumed.IncrementCurrentStepNumber(); // a suspended primary taken up again
  r.process.StartTracking(&resumed);
  EXPECT_EQ(r.process.Segments(), 1);
  ZqTrack primary(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1e3), 0.0, {});
  r.process.StartTracking(&primary);
  EXPECT_EQ(r.process.Segments(), 0);
  EXPECT_EQ(r.process.ListSizes(), 0u);
  EXPECT_TRUE(r.model.fRecords.empty());
}

TEST(VTransitionRadiationTest, NonFiniteTracksAndStepsReachNoModelAndWarnOnce) {
  // A passage of one foil step, then a faulty step that would end it: the
  // model is not called, the collection is dropped, and the next passage
  // starts afresh. Mean free paths refuse the track faults outside a passage.
  ForgetExitNormal();
  for (const NonFiniteFault& fault : NonFiniteFaults()) {
    RecordingExceptionHandler handler;
    Radiator r;
    for (int repeat = 0; repeat < 2; ++repeat) {
      r.Step(Foil(), 1.0, &r.foilPlacement);
      ASSERT_EQ(r.process.Segments(), 1);
      // The faulty step: 2 mm of air in the world, leaving the radiator.
      ZqStepDriver faulty(ZqElectron::Definition(), 5e4, Air(), CLHEP::Hep3Vector(),
                          CLHEP::Hep3Vector(0, 0, 1), 2.0);
      faulty.SetTouchableHandle(r.In(&r.worldPlacement));
      fault.apply(faulty.GetTrack(), faulty.GetStep());
      faulty.PostStepDoIt(r.process);
      EXPECT_TRUE(r.model.fRecords.empty()) << fault.quantity;
      EXPECT_EQ(r.process.Segments(), 0) << fault.quantity;
      if (fault.seenWithoutStep) {
        faulty.GetTrack().SetTouchableHandle(r.In(&r.foilPlacement));
        ZqForceCondition condition = StronglyForced;
        EXPECT_EQ(r.process.GetMeanFreePath(faulty.GetTrack(), 0.0, &condition), DBL_MAX);
        EXPECT_EQ(condition, NotForced) << fault.quantity;
      }
    }
    EXPECT_TRUE(OneGuardWarning(handler, fault.quantity));
  }
}

TEST(VTransitionRadiationTest, RecordsTheNavigatorsExitNormal) {
  Radiator r;
  ZqNavigator* navigator =
      ZqTransportationManager::GetTransportationManager()->GetNavigatorForTracking();
  ZqVPhysicalVolume* previousWorld = navigator->GetWorldVolume();
  navigator->SetWorldVolume(&r.worldPlacement);
  // Leave the foil slab (half thickness 1 mm) along a slanted direction: the
  // normal of its +z face points out of the foil.
  const CLHEP::Hep3Vector direction = CLHEP::Hep3Vector(0.2, 0.0, 1.0).unit();
  const CLHEP::Hep3Vector start(0, 0, 0.5);
  navigator->LocateGlobalPointAndSetup(start, &direction, false);
  double safety = 0.0;
  const double distance = navigator->ComputeStep(start, direction, 100.0, safety);
  navigator->LocateGlobalPointAndSetup(start + distance * direction, &direction, true);
  r.Step(Foil(), distance, &r.gapPlacement, direction, fAlive, start);
  r.Step(Air(), 1.0, &r.worldPlacement, direction);
  navigator->SetWorldVolume(previousWorld);
  ASSERT_EQ(r.model.fRecords.size(), 1u);
  const CLHEP::Hep3Vector normal = r.model.fRecords[0].normals[0];
  EXPECT_NEAR((normal - CLHEP::Hep3Vector(0, 0, 1)).mag(), 0.0, 1e-12);
}
