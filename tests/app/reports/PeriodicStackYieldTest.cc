// The periodic-stack reference against closed forms: thick plates, whose
// phase turns so fast with the angle (many turns within 1/gamma^2 of theta^2)
// that the interference averages out, give
// the incoherent sum of the textbook single-interface spectrum
//   dN/dE = (alpha / (pi E)) [((2 + A + B) / (A - B)) ln((1 + A) / (1 + B)) - 2],
// A, B = gamma^2 wp^2 / E^2 of the two media (B = 0 here), weighted by the transmission of
// the stack behind each interface: (1 + e^(-s)) per plate without the gap's
// absorption, and sum_j e^(-j s) over the periods behind.
#include "zqxrays/app/reports/PeriodicStackYield.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Units/PhysicalConstants.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

namespace {

double SingleInterface(double energy, double gamma, double plasma2) {
  const double A = gamma * gamma * plasma2 / (energy * energy);
  return CLHEP::fine_structure_const / (CLHEP::pi * energy) *
         ((2.0 + A) / A * std::log(1.0 + A) - 2.0);
}

} // namespace

TEST(PeriodicStackYieldTest, ThickPlatesGiveTheIncoherentSumOfTheirInterfaces) {
  const ZqMaterial* plate = ZqMaterial::BuildNist("Polypropylene");
  // A gap of almost nothing: no plasma energy, no absorption.
  static const ZqMaterial* empty = ZqMaterial::BuildElementary(
      "PeriodicStackYieldTest empty", "H", 1.0e-12 * CLHEP::g / CLHEP::cm3, kStateGas);
  const double energy = 5.0e-3; // MeV
  // Low enough that the plate phase turns many times within 1/gamma^2 of theta^2.
  const double gamma = 300.0;
  const double thickness = 0.5; // mm
  const double plasma2 = 4.0 * CLHEP::pi * CLHEP::classic_electr_radius * CLHEP::hbarc *
                         CLHEP::hbarc * plate->GetElectronDensity();
  const double depth = CS_Photo_CP("C3H6", energy * 1e3, nullptr) *
                       (plate->GetDensity() / (CLHEP::g / CLHEP::cm3)) * thickness / 10.0;
  ASSERT_GT(depth, 0.3);
  struct Case {
    int plates;
    bool absorption;
    double weight; // of one interface's spectrum
  };
  const double transmission = std::exp(-depth);
  for (const Case c :
       {Case{1, false, 2.0}, Case{1, true, 1.0 + transmission},
        Case{3, true,
             (1.0 + transmission) * (1.0 - std::pow(transmission, 3)) / (1.0 - transmission)}}) {
    SCOPED_TRACE(std::to_string(c.plates) + (c.absorption ? " absorbing" : " transparent"));
    const ZqPeriodicStackYield stack(*plate, *empty, thickness, 1.0, c.plates, c.absorption);
    const double expected = c.weight * SingleInterface(energy, gamma, plasma2);
    EXPECT_NEAR(stack.SpectralDensity(energy, gamma), expected, 0.01 * expected);
  }
}
