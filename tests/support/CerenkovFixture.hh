// What the Cerenkov tests share: refractive index curves and their Frank-Tamm integrals, water-like
// media, and steps driven by hand.
#pragma once

#include "zqxrays/optical/Cerenkov.hh"

#include "support/BoundedEngine.hh"
#include "support/ConsoleCapture.hh"
#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/StepDriver.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV
using ZqPhysicalConstants::kSpeedOfLight;
// Fine-structure constant over hbar c, photons per MeV per mm.
constexpr double kAlphaOverHbarC =
    ZqPhysicalConstants::kFineStructure / ZqPhysicalConstants::kHbarc;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A refractive index given by its points, interpolated linearly as the host does.
struct Curve {
  std::vector<double> e, n;
  double At(double energy) const {
    std::size_t i = 1;
    while (i + 1 < e.size() && e[i] < energy) {
      ++i;
    }
    return n[i - 1] + (n[i] - n[i - 1]) * (energy - e[i - 1]) / (e[i] - e[i - 1]);
  }
};
const Curve kConstant{{2 * eV, 3 * eV}, {1.5, 1.5}};
const Curve kWater{{2.0 * eV, 2.5 * eV, 3.0 * eV, 3.5 * eV}, {1.330, 1.334, 1.339, 1.345}};

// Midpoint-rule integral of f(E) over the curve's energy range.
template <typename F> inline double Integrate(const Curve& curve, F f) {
  constexpr int kSlices = 100000;
  const double h = (curve.e.back() - curve.e.front()) / kSlices;
  double sum = 0.0;
  for (int i = 0; i < kSlices; ++i) {
    sum += f(curve.e.front() + (i + 0.5) * h);
  }
  return sum * h;
}

// sin^2 of the Cerenkov angle at energy E, 0 where no light is made.
inline double Sin2Theta(const Curve& curve, double beta, double energy) {
  const double cosTheta = 1.0 / (beta * curve.At(energy));
  return cosTheta < 1.0 ? 1.0 - cosTheta * cosTheta : 0.0;
}

// Frank-Tamm: photons per mm, (alpha / hbar c) z^2 integral of sin^2(theta) dE.
inline double FrankTamm(double charge, double beta, const Curve& curve) {
  return kAlphaOverHbarC * charge * charge *
         Integrate(curve, [&](double e) { return Sin2Theta(curve, beta, e); });
}

// The photon yield with the threshold inside the index range reads the 1/n^2
// integral at the threshold energy by linear interpolation between nodes; for
// an integrand of slope b over an interval of width h, that is off by up to
// |b| x (h - x) / 2 at a distance x into the interval. The yield's uncertainty
// from it, 0 when the threshold is at a node or outside the range.
inline double InterpolationBound(double charge, double beta, const Curve& curve) {
  const double inverseBeta = 1.0 / beta;
  for (std::size_t i = 1; i < curve.e.size(); ++i) {
    if (curve.n[i - 1] < inverseBeta && inverseBeta < curve.n[i]) {
      const double h = curve.e[i] - curve.e[i - 1];
      const double x = h * (inverseBeta - curve.n[i - 1]) / (curve.n[i] - curve.n[i - 1]);
      const double slope = (1.0 / std::pow(curve.n[i], 2) - 1.0 / std::pow(curve.n[i - 1], 2)) / h;
      return kAlphaOverHbarC * charge * charge * inverseBeta * inverseBeta * std::abs(slope) * x *
             (h - x) / 2;
    }
  }
  return 0.0;
}

inline ZqMaterial* Water(const std::string& name, ZqMaterialPropertiesTable* properties) {
  ZqMaterial* material = ZqMaterial::Build(
      name, 1.0 * CLHEP::g / CLHEP::cm3,
      {{ZqElement::GetElement("H"), 0.111894}, {ZqElement::GetElement("O"), 0.888106}},
      kStateLiquid);
  if (properties != nullptr) {
    material->SetMaterialPropertiesTable(properties);
  }
  return material;
}

inline ZqMaterialPropertiesTable* WithRindex(const Curve& curve) {
  auto* properties = new ZqMaterialPropertiesTable();
  properties->AddProperty("RINDEX", curve.e, curve.n);
  return properties;
}

// The media of these tests, created once before any process of a test.
struct Media {
  ZqMaterial *constant, *water, *singlePoint, *firstIsOne, *noProperties, *noRindex, *emptyRindex,
      *noLight, *dip;
};
// An index that falls and rises again: its tabulated yield is negative at
// beta 0.55 and 0.68 and positive at their mean, 0.615.
const Curve kDip{{2 * eV, 3 * eV, 4 * eV, 5 * eV}, {1.6, 1.2, 1.45, 2.0}};
inline const Media& TestMedia() {
  static const Media media = [] {
    Media m{};
    m.constant = Water("CerenkovTest n=1.5", WithRindex(kConstant));
    m.water = Water("CerenkovTest water", WithRindex(kWater));
    m.singlePoint = Water("CerenkovTest single point", WithRindex({{2.5 * eV}, {1.4}}));
    m.firstIsOne = Water("CerenkovTest first n=1", WithRindex({{2 * eV, 3 * eV}, {1.0, 1.3}}));
    m.noProperties = Water("CerenkovTest no properties", nullptr);
    auto* other = new ZqMaterialPropertiesTable();
    other->AddProperty("ABSLENGTH", {2 * eV, 3 * eV}, {1000.0, 1000.0});
    m.noRindex = Water("CerenkovTest no RINDEX", other);
    auto* empty = new ZqMaterialPropertiesTable();
    empty->AddProperty("RINDEX", new ZqPhysicsOrderedFreeVector());
    m.emptyRindex = Water("CerenkovTest empty RINDEX", empty);
    m.noLight = Water("CerenkovTest n<=1", WithRindex({{2 * eV, 3 * eV}, {0.9, 1.0}}));
    m.dip = Water("CerenkovTest dip", WithRindex(kDip));
    return m;
  }();
  return media;
}

// A radiating material made after the process under test.
inline ZqMaterial* LateMaterial() {
  static int count = 0;
  return Water("CerenkovTest late " + std::to_string(++count), WithRindex(kConstant));
}

inline const ZqPhysicsOrderedFreeVector* Rindex(const ZqMaterial* material) {
  return material->GetMaterialPropertiesTable()->GetProperty("RINDEX");
}

inline const ZqMaterialCutsCouple* CoupleOf(const ZqMaterial* material) {
  return ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(material);
}

inline double Beta(double kineticEnergy, double mass) {
  return std::sqrt(kineticEnergy * (kineticEnergy + 2.0 * mass)) / (kineticEnergy + mass);
}

// A step of a track from x0 to x1 in one material, the particle's kinetic
// energy tPre before and tPost after it.
struct StepFixture {
  static constexpr double kT0 = 3.0; // ns
  static constexpr int kTrackID = 7;

  StepFixture(const ZqMaterial* material, double tPre, double tPost, const CLHEP::Hep3Vector& x0,
              const CLHEP::Hep3Vector& x1,
              const ZqParticleDefinition* particle = ZqMuonMinus::Definition())
      : driver(particle, tPre, material, x0, x1 != x0 ? x1 - x0 : CLHEP::Hep3Vector(0, 0, 1),
               (x1 - x0).mag()),
        track(driver.GetTrack()), step(driver.GetStep()) {
    driver.SetEnergyLoss(tPre - tPost);
    driver.SetGlobalTime(kT0);
    track.SetTrackID(kTrackID);
  }
  // The speed used for the photon yield: the mean of the two ends.
  double MeanBeta() const {
    return 0.5 * (step.GetPreStepPoint()->GetVelocity() + step.GetPostStepPoint()->GetVelocity()) /
           kSpeedOfLight;
  }

  ZqStepDriver driver;
  ZqTrack& track;
  ZqStep& step;
};

// A track in its material for the step-limit query, which sees it at the
// step's start.
struct QueryFixture : StepFixture {
  QueryFixture(const ZqMaterial* material, double kineticEnergy,
               const ZqParticleDefinition* particle = ZqMuonMinus::Definition())
      : StepFixture(material, kineticEnergy, kineticEnergy, {0, 0, 0}, {0, 0, 1}, particle) {}
};

inline double KineticEnergyAtBeta(double beta, double mass) {
  return mass * (1.0 / std::sqrt(1.0 - beta * beta) - 1.0);
}
} // namespace
