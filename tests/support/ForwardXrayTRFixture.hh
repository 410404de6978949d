// What the tests of forward X-ray transition radiation share: the media and
// their couples, the classic single-interface formula of an ultra-relativistic
// particle written from the media's plasma energies with an adaptive Simpson
// quadrature of it, a probe of the process's working state, volumes of four
// media with steps that cross between them, and a fixture with the process of
// a foil against air.
#pragma once

#include "support/AdaptiveSimpson.hh"
#include "support/ChargedParticle.hh"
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
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>

inline constexpr double kAlphaOverPi =
    ZqPhysicalConstants::kFineStructure / ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kElectronRadius;
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kProtonMass;
inline constexpr double kFourPi = 4.0 * ZqPhysicalConstants::kPi;

inline const ZqMaterial* Water() {
  return ZqMaterial::BuildNist("Water, Liquid");
}
inline const ZqMaterial* Vapour() {
  return ZqMaterial::BuildNist("Water Vapor");
}
inline int CoupleIndex(const ZqMaterial* material) {
  return ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(material)->GetIndex();
}

// Plasma energy (MeV) from the electron density: hbar omega_p = hbar c sqrt(4 pi r_e n_e).
inline double PlasmaEnergy(const ZqMaterial* material) {
  return kHbarc * std::sqrt(kFourPi * kElectronRadius * material->GetElectronDensity());
}

// Photons per MeV and per unit theta2 at one interface between media of plasma
// energies w1 and w2 (MeV), without the prefactor alpha / pi.
inline double ClassicDensity(double energy, double theta2, double gamma, double w1, double w2) {
  const double base = 1.0 / (gamma * gamma) + theta2;
  const double first = 1.0 / (base + w1 * w1 / (energy * energy));
  const double second = 1.0 / (base + w2 * w2 / (energy * energy));
  return theta2 / energy * (first - second) * (first - second);
}

// Adaptive Simpson quadrature with a relative tolerance.
inline double Integral(const std::function<double(double)>& f, double a, double b,
                       double relative) {
  // A coarse first estimate scales the tolerance.
  double scale = 0.0;
  for (int i = 0; i <= 64; ++i) {
    scale += std::abs(f(a + (b - a) * i / 64.0));
  }
  scale *= std::abs(b - a) / 65.0;
  const double fa = f(a);
  const double fm = f(0.5 * (a + b));
  const double fb = f(b);
  return AdaptiveSimpsonStep(f, a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb),
                             relative * scale, 40);
}
// Over a log-spaced energy range, integrated in ln E.
inline double LogIntegral(const std::function<double(double)>& f, double a, double b,
                          double relative) {
  return Integral([&](double u) { return f(std::exp(u)) * std::exp(u); }, std::log(a), std::log(b),
                  relative);
}

// Photons per crossing with energies in [emin, emax] and theta2 in [vmin, vmax],
// with alpha / pi; given a weight, the integral of weight(E, theta2) over them.
inline double ClassicCount(double gamma, double w1, double w2, double emin, double emax,
                           double vmin, double vmax,
                           const std::function<double(double, double)>& weight = nullptr) {
  const auto overAngle = [&](double e) {
    const auto integrand = [&](double v) {
      return ClassicDensity(e, v, gamma, w1, w2) * (weight ? weight(e, v) : 1.0);
    };
    return Integral(integrand, vmin, vmax, 1e-8);
  };
  return kAlphaOverPi * LogIntegral(overAngle, emin, emax, 1e-7);
}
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
inline double BinGamma(const ZqForwardXrayTR& process, int k) {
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
inline double Theta2FromZ(const CLHEP::Hep3Vector& direction) {
  const double theta = std::asin(std::hypot(direction.x(), direction.y()));
  return theta * theta;
}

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
  static inline ForwardProbe* fProcess = nullptr;
};
