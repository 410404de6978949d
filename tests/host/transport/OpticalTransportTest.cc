// The host's optical transport on small layered set-ups, against closed forms:
// straight-line flights through an absorbing slab (boundaries off), the
// unscattered fraction exp(-t / L) of Rayleigh scattering, a glass slab whose
// faces transmit 1 - ((n - 1) / (n + 1))^2 at normal incidence and trap light
// beyond the critical angle, the arrival time at the group velocity
// c / (n + E dn/dE), mirrors that reflect with their reflectivity until the
// bound on a photon's bounces, a photodetector's REFLECTIVITY, materials
// without RINDEX that absorb, and the tilt of a ground surface's facets.
#include "zqxrays/host/transport/OpticalTransport.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedHit.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/host/transport/GroundSurface.hh"
#include "zqxrays/host/transport/OpticalSurfaces.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

using CLHEP::Hep3Vector;

namespace {

constexpr double eV = 1.0e-6;                // MeV
constexpr double kSpeedOfLight = 299.792458; // mm/ns

using Properties = std::map<std::string, std::pair<std::vector<double>, std::vector<double>>>;

// A material of its own for each name, with these optical properties
// (energies in eV).
const ZqMaterial* Medium(const std::string& name, const Properties& properties) {
  static std::map<std::string, ZqMaterial*> media;
  ZqMaterial*& material = media[name];
  if (material == nullptr) {
    material = ZqMaterial::BuildElementary("OpticalTransportTest " + name, "Si",
                                           1.0 * CLHEP::g / CLHEP::cm3, kStateSolid);
    auto* table = new ZqMaterialPropertiesTable();
    for (const auto& [key, points] : properties) {
      std::vector<double> energies = points.first;
      for (double& energy : energies) {
        energy *= eV;
      }
      table->AddProperty(key, energies, points.second);
    }
    material->SetMaterialPropertiesTable(table);
  }
  return material;
}

const ZqMaterial* Vacuum() {
  return Medium("vacuum", {{"RINDEX", {{2.0, 4.0}, {1.0, 1.0}}}});
}

// A world of half-lengths 100 mm (transverse `half`) holding layers from z = 0.
struct Stack {
  explicit Stack(const ZqMaterial* world, double half = 100.0)
      : detector(world, half, half, 100.0, 0.0), halfWidth(half) {}
  ZqLogicalVolume* Layer(const char* name, const ZqMaterial* material, double thickness) {
    return detector.AddLayer(name, material, thickness, halfWidth, halfWidth);
  }
  ZqOpticalTransport Transport(bool boundaries = true, long maxBounces = 1000) {
    settings.optical = true;
    settings.opticalBoundaries = boundaries;
    settings.maxOpticalBounces = maxBounces;
    return ZqOpticalTransport(detector.GetWorldVolume(), settings, surfaces, signals);
  }
  ZqLayeredDetector detector;
  double halfWidth;
  ZqTransportSettings settings;
  ZqOpticalSurfaces surfaces;
  ZqDetectorSignals signals;
};

ZqOpticalTransport::Photon Along(const Hep3Vector& position, const Hep3Vector& direction,
                                 double energyEV) {
  const Hep3Vector k = direction.unit();
  return {position, k, k.orthogonal().unit(), energyEV * eV, 0.0};
}

double Binomial(double n, double p) {
  return 4.0 * std::sqrt(n * p * (1.0 - p));
}

} // namespace

// Boundaries off: detected with exp(-path / absorption length) times the
// efficiency at the photon's energy, the path 10 mm / cos(theta).
TEST(OpticalTransportTest, StraightLinesThroughAnAbsorbingSlabReachThePhotodetector) {
  Stack set(Medium("thin", {}), 1000.0);
  set.Layer("bulk", Medium("bulk", {{"ABSLENGTH", {{2.0, 4.0}, {40.0, 10.0}}}}), 10.0);
  set.signals.AddPhotodetector(
      "cathode",
      set.Layer("cathode", Medium("cathode", {{"EFFICIENCY", {{2.0, 4.0}, {0.2, 0.6}}}}), 1.0));
  ZqOpticalTransport transport = set.Transport(false);
  struct Case {
    double energyEV, cosine, absorptionLength, efficiency;
  };
  CLHEP::HepRandom::setTheSeed(2024);
  ZqRecordedHit hit;
  for (const Case c : {Case{2.0, 1.0, 40.0, 0.2}, Case{3.0, 1.0, 25.0, 0.4},
                       Case{4.0, 1.0, 10.0, 0.6}, Case{3.0, 0.5, 25.0, 0.4}}) {
    SCOPED_TRACE(c.energyEV);
    const Hep3Vector direction(std::sqrt(1.0 - c.cosine * c.cosine), 0.0, c.cosine);
    const long long before = set.signals.GetPhotodetectors()[0].detected;
    const int n = 40000;
    int detected = 0;
    for (int i = 0; i < n; ++i) {
      detected += transport.Transport(Along({0, 0, 1e-6}, direction, c.energyEV), hit);
    }
    const double p = std::exp(-10.0 / c.cosine / c.absorptionLength) * c.efficiency;
    EXPECT_NEAR(detected, n * p, Binomial(n, p));
    EXPECT_EQ(set.signals.GetPhotodetectors()[0].detected - before, detected);
  }
  EXPECT_FALSE(transport.Transport(Along({0, 0, -1}, {0, 0, -1}, 3.0), hit));
  EXPECT_EQ(transport.GetCounts().escaped, 1);
}

// A photon that is not scattered in 10 mm arrives on the axis; the fraction
// is exp(-10 mm / L) with L interpolated linearly between the nodes.
TEST(OpticalTransportTest, RayleighScatteringLeavesAnExponentialFractionUnscattered) {
  Stack set(Medium("thin", {}), 1000.0);
  set.Layer("haze", Medium("haze", {{"RAYLEIGH", {{2.0, 4.0}, {5.0, 20.0}}}}), 10.0);
  set.signals.AddPhotodetector(
      "cathode",
      set.Layer("cathode", Medium("ideal", {{"EFFICIENCY", {{2.0, 4.0}, {1.0, 1.0}}}}), 1.0));
  ZqOpticalTransport transport = set.Transport(false);
  CLHEP::HepRandom::setTheSeed(77);
  ZqRecordedHit hit;
  for (const auto& [energyEV, length] : {std::pair{2.0, 5.0}, {3.0, 12.5}, {4.0, 20.0}}) {
    SCOPED_TRACE(energyEV);
    const int n = 20000;
    int unscattered = 0;
    for (int i = 0; i < n; ++i) {
      unscattered += transport.Transport(Along({0, 0, 1e-6}, {0, 0, 1}, energyEV), hit) &&
                     hit.position.perp() == 0.0;
    }
    const double p = std::exp(-10.0 / length);
    EXPECT_NEAR(unscattered, n * p, Binomial(n, p));
  }
  EXPECT_GT(transport.GetCounts().rayleighScatterings, 0);
}

// A photon in the middle of a 10 mm glass slab (n = 1.5 at 3 eV, rising
// 0.1 per eV) going along +z: the back face transmits T = 0.96 each time,
// what it reflects comes back after a reflection at the front face, so that
// T / (1 - R^2) reaches the photodetector 20 mm behind it; the first ones
// after 5 mm at the group index 1.5 + 3 x 0.1 = 1.8 and 20 mm at 1.
// At 60 degrees the light is trapped: it reflects totally at both faces
// until it leaves through the slab's side.
TEST(OpticalTransportTest, AGlassSlabTransmitsAndTrapsAsItsIndexSays) {
  Stack set(Vacuum(), 50.0);
  set.Layer("glass", Medium("glass", {{"RINDEX", {{2.0, 4.0}, {1.4, 1.6}}}}), 10.0);
  set.Layer("gap", Vacuum(), 20.0);
  set.signals.AddPhotodetector(
      "cathode",
      set.Layer("cathode", Medium("ideal", {{"EFFICIENCY", {{2.0, 4.0}, {1.0, 1.0}}}}), 1.0));
  ZqOpticalTransport transport = set.Transport();
  CLHEP::HepRandom::setTheSeed(99);
  ZqRecordedHit hit;
  const int n = 40000;
  int detected = 0;
  int direct = 0;
  const double directTime = (5.0 * 1.8 + 20.0) / kSpeedOfLight;
  for (int i = 0; i < n; ++i) {
    if (transport.Transport(Along({0, 0, 5}, {0, 0, 1}, 3.0), hit)) {
      ++detected;
      EXPECT_EQ(hit.photodetector, 0);
      EXPECT_NEAR(hit.position.z(), 30.0, 1e-9);
      direct += std::abs(hit.time - directTime) < 1e-9 * directTime;
    }
  }
  const double r = 0.04;
  const double p = (1.0 - r) / (1.0 - r * r);
  EXPECT_NEAR(detected, n * p, Binomial(n, p));
  EXPECT_NEAR(direct, n * (1.0 - r), Binomial(n, 1.0 - r));

  const ZqOpticalTransportCounts before = transport.GetCounts();
  const double angle = 60.0 * M_PI / 180.0;
  EXPECT_FALSE(
      transport.Transport(Along({0, 0, 5}, {std::sin(angle), 0, std::cos(angle)}, 3.0), hit));
  const ZqOpticalTransportCounts& after = transport.GetCounts();
  EXPECT_EQ(after.escaped - before.escaped, 1);
  EXPECT_EQ(after.transmissions, before.transmissions);
  // 10 mm x tan(60 degrees) apart from x = 8.66 mm on: at 8.7, 26.0 and
  // 43.3 mm, then out through the side at x = 50 mm.
  EXPECT_EQ(after.totalInternalReflections - before.totalInternalReflections, 3);
}

// Mirrors on both faces of a cavity with the reflectivity 0.5 + 0.2 (E - 2 eV)
// reflect a photon R / (1 - R) times on average before one absorbs it; with
// R = 1 the photon is given up after the bound on its bounces.
TEST(OpticalTransportTest, MirrorsReflectWithTheirReflectivityUntilTheBound) {
  Stack set(Vacuum());
  const ZqLogicalVolume* cavity = set.Layer("cavity", Vacuum(), 10.0);
  auto reflectivity = std::make_shared<ZqPhysicsOrderedFreeVector>();
  reflectivity->InsertValues(2.0 * eV, 0.5);
  reflectivity->InsertValues(4.0 * eV, 0.9);
  auto perfect = std::make_shared<ZqPhysicsOrderedFreeVector>();
  perfect->InsertValues(2.0 * eV, 1.0);
  perfect->InsertValues(4.0 * eV, 1.0);
  for (const auto face : {ZqOpticalSurfaces::Face::kFront, ZqOpticalSurfaces::Face::kBack}) {
    set.surfaces.Add(cavity, face, {ZqOpticalSurface::Kind::kMirror, reflectivity, 0.0});
  }
  ZqOpticalTransport transport = set.Transport();
  CLHEP::HepRandom::setTheSeed(5);
  ZqRecordedHit hit;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    transport.Transport(Along({0, 0, 5}, {0.1, 0.2, 1}, 3.0), hit);
  }
  const double r = 0.7;
  const double sigma = std::sqrt(r) / (1.0 - r) / std::sqrt(n);
  EXPECT_NEAR(static_cast<double>(transport.GetCounts().reflections) / n, r / (1.0 - r),
              4.0 * sigma);
  EXPECT_EQ(transport.GetCounts().absorbedAtSurface, n);

  Stack closed(Vacuum());
  const ZqLogicalVolume* box = closed.Layer("cavity", Vacuum(), 10.0);
  closed.surfaces.Add(box, ZqOpticalSurfaces::Face::kFront,
                      {ZqOpticalSurface::Kind::kMirror, perfect, 0.0});
  closed.surfaces.Add(box, ZqOpticalSurfaces::Face::kBack,
                      {ZqOpticalSurface::Kind::kMirror, perfect, 0.0});
  ZqOpticalTransport trapped = closed.Transport(true, 50);
  EXPECT_FALSE(trapped.Transport(Along({0, 0, 5}, {0, 0, 1}, 3.0), hit));
  EXPECT_EQ(trapped.GetCounts().killedBouncing, 1);
  EXPECT_EQ(trapped.GetCounts().reflections, 50);
}

// A photodetector with REFLECTIVITY 0.25 sends a quarter of the photons back
// (they leave the world); a material without RINDEX absorbs what meets it.
TEST(OpticalTransportTest, PhotodetectorsReflectFirstAndOpaqueMaterialsAbsorb) {
  Stack set(Vacuum());
  set.Layer("opaque", Medium("opaque", {}), 10.0);
  set.Layer("gap", Vacuum(), 10.0);
  set.signals.AddPhotodetector(
      "cathode", set.Layer("cathode",
                           Medium("shiny", {{"EFFICIENCY", {{2.0, 4.0}, {1.0, 1.0}}},
                                            {"REFLECTIVITY", {{2.0, 4.0}, {0.25, 0.25}}}}),
                           1.0));
  ZqOpticalTransport transport = set.Transport();
  CLHEP::HepRandom::setTheSeed(8);
  ZqRecordedHit hit;
  const int n = 20000;
  int detected = 0;
  for (int i = 0; i < n; ++i) {
    detected += transport.Transport(Along({0, 0, 15}, {0, 0.3, 1}, 3.0), hit);
  }
  EXPECT_NEAR(detected, 0.75 * n, Binomial(n, 0.75));
  // Reflected back towards -z, all of them end at the opaque layer.
  EXPECT_EQ(transport.GetCounts().absorbedAtSurface, n - detected);
  EXPECT_FALSE(transport.Transport(Along({0, 0, 5}, {0, 0, 1}, 3.0), hit)); // made in it
  EXPECT_EQ(transport.GetCounts().absorbedAtSurface, n - detected + 1);
}

// At normal incidence a facet tilted by alpha is met with the weight cos
// alpha: the mean tilt is the integral of alpha g(alpha) cos(alpha) over that
// of g(alpha) cos(alpha), g the half-Gaussian of width sigma (by Simpson's
// rule here).
TEST(OpticalTransportTest, GroundFacetsTiltByTheirGaussianWidth) {
  CLHEP::MTwistEngine engine(42);
  const Hep3Vector normal(0, 0, 1);
  EXPECT_EQ(ZqGroundSurface(0.0)({0, 0, 1}, normal, engine), normal);
  for (const double sigma : {0.05, 0.3}) {
    SCOPED_TRACE(sigma);
    const ZqGroundSurface ground(sigma);
    const int n = 40000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      const Hep3Vector facet = ground({0, 0, 1}, normal, engine);
      ASSERT_NEAR(facet.mag(), 1.0, 1e-12);
      sum += std::acos(std::min(1.0, facet.z()));
    }
    double top = 0.0;
    double bottom = 0.0;
    const int steps = 2000;
    const double h = 0.5 * M_PI / steps;
    for (int i = 0; i <= steps; ++i) {
      const double a = i * h;
      const double w = (i == 0 || i == steps ? 1.0
                        : i % 2 == 1         ? 4.0
                                             : 2.0) *
                       std::exp(-0.5 * a * a / (sigma * sigma)) * std::cos(a);
      top += w * a;
      bottom += w;
    }
    EXPECT_NEAR(sum / n, top / bottom, 0.01 * top / bottom);
  }
}
