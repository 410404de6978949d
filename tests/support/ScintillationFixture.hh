// What the scintillation tests share: materials of two components or one, a scripted step, and
// the distributions the draws are checked against.
#pragma once

#include "zqxrays/optical/Scintillation.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/particles/IonTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/StepDriver.hh"

#include "support/BoundedEngine.hh"
#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV
using ZqPhysicalConstants::kTwoPi;

// A plastic-like carbon material with the optical properties `configure` sets.
// Materials are global: a second call with the same name replaces its table.
inline ZqMaterial* ScintMaterial(const std::string& name,
                                 const std::function<void(ZqMaterialPropertiesTable&)>& configure) {
  ZqMaterial* material = ZqMaterial::GetMaterial(name, false);
  if (material == nullptr) {
    material = ZqMaterial::Build(name, 1.032 * CLHEP::g / CLHEP::cm3,
                                 {{ZqElement::GetElement(6), 1.0}}, kStateSolid);
  }
  auto* properties = new ZqMaterialPropertiesTable();
  configure(*properties);
  material->SetMaterialPropertiesTable(properties);
  return material;
}

// Flat fast spectrum over [2, 3] eV and flat slow spectrum over [4, 5] eV, so
// that a photon's energy tells its component.
inline void TwoComponents(ZqMaterialPropertiesTable& p) {
  p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV}, {1.0, 1.0});
  p.AddProperty("SLOWCOMPONENT", {4 * eV, 5 * eV}, {1.0, 1.0});
  p.AddConstProperty("SCINTILLATIONYIELD", 7000.0);
  p.AddConstProperty("RESOLUTIONSCALE", 1.0);
  p.AddConstProperty("FASTTIMECONSTANT", 2.0);
  p.AddConstProperty("SLOWTIMECONSTANT", 20.0);
}

inline void FastOnly(ZqMaterialPropertiesTable& p) {
  p.AddProperty("FASTCOMPONENT", {2 * eV, 3 * eV}, {1.0, 1.0});
  p.AddConstProperty("SCINTILLATIONYIELD", 1000.0);
  p.AddConstProperty("RESOLUTIONSCALE", 0.0);
  p.AddConstProperty("FASTTIMECONSTANT", 2.0);
}

// A track of the given type making a step from x0 = (0, 0, 0) at t0 = 1 ns to
// x1 = (0, 0, 10) mm with speeds 200 and 100 mm/ns, leaving `edep` MeV. The
// speeds, not those of the track's energy, give round emission times.
struct StepSetup {
  StepSetup(const ZqParticleDefinition* particle, const ZqMaterial* material, double edep,
            double length = 10.0)
      : driver(particle, 1000.0, material, {0, 0, 0}, {0, 0, 1}, length), track(driver.GetTrack()),
        step(driver.GetStep()) {
    driver.SetEnergyLoss(edep);
    driver.SetGlobalTime(1.0);
    driver.SetSpeeds(200.0, 100.0);
    track.SetTrackID(7);
  }
  ZqStepDriver driver;
  ZqTrack& track;
  ZqStep& step;
};

// Smallest k whose cumulative Poisson probability exceeds u.
inline int PoissonQuantile(double mean, double u) {
  double cumulative = 0.0;
  for (int k = 0;; ++k) {
    cumulative += std::exp(k * std::log(mean) - mean - std::lgamma(k + 1.0));
    if (u < cumulative) {
      return k;
    }
  }
}

inline double NormalCdf(double z) {
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// Distribution function of the rise-and-decay density
// (tau1 + tau2) / tau2^2 * (exp(-t/tau2) - exp(-t/b)), b = tau1 tau2 / (tau1 + tau2):
// the sum of two exponential times of means tau2 and b.
inline double RiseDecayCdf(double t, double tau1, double tau2) {
  const double b = tau1 * tau2 / (tau1 + tau2);
  return 1.0 - (tau2 * std::exp(-t / tau2) - b * std::exp(-t / b)) / (tau2 - b);
}

inline double EnergyOf(const ZqTrack* photon) {
  return photon->GetDynamicParticle()->GetKineticEnergy();
}

} // namespace
