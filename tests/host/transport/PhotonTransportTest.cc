// The host's photon transport against closed forms: X-ray transmission
// through 1 cm of xenon gas against Beer-Lambert with xraylib's attenuation
// (below and above the K edge), the interaction types against the cross-section
// shares and the K-fluorescence escape.
#include "zqxrays/host/transport/PhotonTransport.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"

#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>

using CLHEP::Hep3Vector;
using Fate = ZqPhotonTransport::Fate;

namespace {

constexpr double kXenonDensity = 5.485e-3; // g/cm^3, 1 atm and 20 C
constexpr double kKeV = 1.0e-3;            // MeV

const ZqMaterial* Xenon() {
  static const ZqMaterial* xenon = ZqMaterial::BuildElementary(
      "PhotonTransportTest xenon", "Xe", kXenonDensity * CLHEP::g / CLHEP::cm3, kStateGas);
  return xenon;
}

// A vacuum-like world (hydrogen at a ten-millionth of its gas density)
// holding one 10 mm layer of the given material from z = 0, of the given
// transverse half-width (mm).
struct Slab {
  explicit Slab(const ZqMaterial* material, bool sensitive = false, double halfWidth = 100.0)
      : detector(Thin(), 100.0, 100.0, 100.0, 0.0) {
    layer = detector.AddLayer("slab", material, 10.0, halfWidth, halfWidth);
    if (sensitive) {
      signals.AddSensitive("slab", layer);
    }
  }
  static const ZqMaterial* Thin() {
    static const ZqMaterial* thin = ZqMaterial::BuildElementary(
        "PhotonTransportTest thin", "H", 1.0e-10 * CLHEP::g / CLHEP::cm3, kStateGas);
    return thin;
  }
  ZqLayeredDetector detector;
  ZqLogicalVolume* layer;
  ZqDetectorSignals signals;
};

// Photons that leave the world among n shot along +z from just before the slab.
int Transmitted(ZqPhotonTransport& transport, double energy, int n) {
  int escaped = 0;
  for (int i = 0; i < n; ++i) {
    escaped += transport.Transport(ZqGamma::Definition(), {0, 0, -1}, {0, 0, 1}, energy, false) ==
               Fate::kEscaped;
  }
  return escaped;
}

} // namespace

// Beer-Lambert exp(-mu x) with xraylib's total attenuation when scattered
// photons count as removed, and with the photo-absorption alone when the
// scatterings are off; within 4 standard deviations of the binomial count.
// Xenon below and above its K edge (34.6 keV); graphite at 30 keV, where
// Compton scattering is half of the attenuation.
TEST(PhotonTransportTest, TransmissionFollowsBeerLambertAcrossTheKEdge) {
  static const ZqMaterial* graphite = ZqMaterial::BuildElementary(
      "PhotonTransportTest graphite", "C", 2.0 * CLHEP::g / CLHEP::cm3, kStateSolid);
  struct Case {
    double keV;
    ZqScattering scattering;
    const ZqMaterial* material;
    int Z;
    double density; // g/cm^3
  };
  for (const Case c : {Case{5, ZqScattering::kRemoved, Xenon(), 54, kXenonDensity},
                       Case{10, ZqScattering::kRemoved, Xenon(), 54, kXenonDensity},
                       Case{30, ZqScattering::kRemoved, Xenon(), 54, kXenonDensity},
                       Case{35, ZqScattering::kRemoved, Xenon(), 54, kXenonDensity},
                       Case{30, ZqScattering::kOff, Xenon(), 54, kXenonDensity},
                       Case{30, ZqScattering::kRemoved, graphite, 6, 2.0}}) {
    SCOPED_TRACE(std::to_string(c.keV) + " keV, Z " + std::to_string(c.Z));
    CLHEP::HepRandom::setTheSeed(4321);
    Slab slab(c.material);
    ZqTransportSettings settings;
    settings.xrays = true;
    settings.compton = settings.rayleigh = c.scattering;
    ZqPhotonTransport transport(slab.detector.GetWorldVolume(), settings, slab.signals);
    const double massAttenuation = c.scattering == ZqScattering::kOff
                                       ? CS_Photo(c.Z, c.keV, nullptr)
                                       : CS_Total(c.Z, c.keV, nullptr); // cm^2/g
    const double expected = std::exp(-massAttenuation * c.density * 1.0);
    const int n = 50000;
    const double sigma = std::sqrt(n * expected * (1.0 - expected));
    EXPECT_NEAR(Transmitted(transport, c.keV * kKeV, n), n * expected, 4.0 * sigma);
  }
}

// Above the K edge most absorptions in xenon emit a K line (K share of the
// photo-absorption times the fluorescence yield), and from a 2 x 2 x 10 mm
// column of gas almost every line escapes (its mean free path is about 20 cm):
// the energy left per absorbed photon falls by that fraction times the line
// energy.
// Without fluorescence every absorbed photon leaves all of its energy.
TEST(PhotonTransportTest, KFluorescenceCarriesTheLineEnergyAway) {
  const double keV = 40.0;
  const double kShare = CS_Photo_Partial(54, K_SHELL, keV, nullptr) / CS_Photo(54, keV, nullptr);
  const double yield = FluorYield(54, K_SHELL, nullptr);
  const double alpha = RadRate(54, KA_LINE, nullptr);
  const double beta = RadRate(54, KB_LINE, nullptr);
  const double line =
      (alpha * LineEnergy(54, KA_LINE, nullptr) + beta * LineEnergy(54, KB_LINE, nullptr)) /
      (alpha + beta);
  for (const bool fluorescence : {false, true}) {
    SCOPED_TRACE(fluorescence);
    CLHEP::HepRandom::setTheSeed(99);
    Slab slab(Xenon(), true, 1.0);
    ZqTransportSettings settings;
    settings.xrays = true;
    settings.compton = settings.rayleigh = ZqScattering::kOff;
    settings.fluorescence = fluorescence;
    ZqPhotonTransport transport(slab.detector.GetWorldVolume(), settings, slab.signals);
    const int n = 40000;
    const int escaped = Transmitted(transport, keV * kKeV, n);
    const double absorbed = n - escaped;
    const double perPhoton = slab.signals.GetSensitive()[0].photons / kKeV / absorbed;
    EXPECT_EQ(slab.signals.GetSensitive()[0].xtrAbsorbed, 0);
    // The line is reabsorbed in the column in about 1 % of the cases; 1.5 %
    // of tolerance covers that and the statistics.
    const double expected = fluorescence ? keV - kShare * yield * line : keV;
    EXPECT_NEAR(perPhoton, expected, fluorescence ? 0.015 * keV : 1e-9);
  }
}

// The first interaction of a photon deep inside a block of material (the
// scatterings counted as removal end it there): photo-absorption, Compton and
// Rayleigh scattering in the shares of their cross sections, xraylib's per
// element weighted by the material's mass fractions; a chi-square of 2
// degrees of freedom below 13.8 (p = 0.001) for 20 000 photons. Carbon at
// 20 keV, xenon above its K edge, water (two elements) at 30 keV.
TEST(PhotonTransportTest, InteractionTypesFollowTheCrossSectionShares) {
  struct Case {
    const char* what;
    const ZqMaterial* material;
    double keV;
  };
  static const ZqMaterial* graphite = ZqMaterial::BuildElementary(
      "PhotonTransportTest graphite", "C", 2.0 * CLHEP::g / CLHEP::cm3, kStateSolid);
  static const ZqMaterial* denseXenon = ZqMaterial::BuildElementary(
      "PhotonTransportTest liquid xenon", "Xe", 3.0 * CLHEP::g / CLHEP::cm3, kStateLiquid);
  CLHEP::HepRandom::setTheSeed(77);
  for (const Case c :
       {Case{"carbon, 20 keV", graphite, 20.0}, Case{"xenon, 60 keV", denseXenon, 60.0},
        Case{"water, 30 keV", ZqMaterial::BuildNist("Water, Liquid"), 30.0}}) {
    SCOPED_TRACE(c.what);
    double expected[3] = {0.0, 0.0, 0.0}; // photo, Compton, Rayleigh
    for (std::size_t i = 0; i < c.material->GetNumberOfElements(); ++i) {
      const int Z = c.material->GetElement(i)->GetZasInt();
      const double w = c.material->GetFractionVector()[i];
      expected[0] += w * CS_Photo(Z, c.keV, nullptr);
      expected[1] += w * CS_Compt(Z, c.keV, nullptr);
      expected[2] += w * CS_Rayl(Z, c.keV, nullptr);
    }
    const double total = expected[0] + expected[1] + expected[2];
    ZqLayeredDetector block(c.material, 1000.0, 1000.0, 1000.0);
    ZqDetectorSignals signals;
    ZqTransportSettings settings;
    settings.xrays = true;
    settings.compton = settings.rayleigh = ZqScattering::kRemoved;
    ZqPhotonTransport transport(block.GetWorldVolume(), settings, signals);
    const int n = 20000;
    double seen[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < n; ++k) {
      const Fate fate =
          transport.Transport(ZqGamma::Definition(), {0, 0, 0}, {0, 0, 1}, c.keV * kKeV, false);
      ASSERT_NE(fate, Fate::kEscaped);
      seen[fate == Fate::kAbsorbed ? 0 : fate == Fate::kComptonRemoved ? 1 : 2] += 1.0;
    }
    double chi2 = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double mean = n * expected[i] / total;
      ASSERT_GT(mean, 200.0) << "each type needs its share of the photons to be seen";
      chi2 += (seen[i] - mean) * (seen[i] - mean) / mean;
    }
    EXPECT_LT(chi2, 13.8) << "photo " << seen[0] << ", Compton " << seen[1] << ", Rayleigh "
                          << seen[2];
  }
}
