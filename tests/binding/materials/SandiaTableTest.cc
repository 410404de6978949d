#include "zqxrays/binding/materials/SandiaTable.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
const double kGramPerCm3 = CLHEP::g / CLHEP::cm3;

// The coefficients' sum a1/E + ... + a4/E^4 (1/mm).
double TableMu(const ZqMaterial& material, double energy) {
  const double* a = material.GetSandiaTable()->GetSandiaCofForMaterial(energy);
  const double x = 1.0 / energy;
  return a[0] * x + a[1] * x * x + a[2] * x * x * x + a[3] * x * x * x * x;
}

// xraylib's cross sections times mass fraction and density (1/mm).
double XraylibMu(const ZqMaterial& material, double energy) {
  double cm2PerGram = 0.0;
  for (std::size_t i = 0; i < material.GetNumberOfElements(); ++i) {
    cm2PerGram += material.GetFractionVector()[i] *
                  CS_Photo(material.GetElement(i)->GetZasInt(), energy / CLHEP::keV, nullptr);
  }
  return cm2PerGram * (material.GetDensity() / kGramPerCm3) / 10.0;
}

std::vector<const ZqMaterial*> FiveMaterials() {
  const ZqMaterial* xenon = ZqMaterial::GetMaterial("SandiaTest xenon", false);
  if (!xenon) {
    xenon = ZqMaterial::BuildElementary("SandiaTest xenon", "Xe", 5.485 * CLHEP::mg / CLHEP::cm3,
                                        kStateGas);
  }
  return {ZqMaterial::BuildNist("Water, Liquid"), ZqMaterial::BuildNist("Polypropylene"),
          ZqMaterial::BuildNist("Mylar"), ZqMaterial::BuildNist("Air, Dry (near sea level)"),
          xenon};
}

// Where xraylib's cross section of element Z jumps near the edge energy of a shell:
// the tabulated edges may lie a few per mille (light elements: 2 %) off EdgeEnergy. Found on a fine
// grid over +-3 % and narrowed by bisection; returns the energies (keV) just below and above.
std::pair<double, double> LocateJump(int Z, double edgeKeV) {
  const int steps = 3000;
  double best = 0.0, lo = 0.0, hi = 0.0;
  for (int i = 0; i < steps; ++i) {
    const double a = edgeKeV * (0.97 + 0.06 * i / steps);
    const double b = edgeKeV * (0.97 + 0.06 * (i + 1) / steps);
    const double step = std::log(CS_Photo(Z, b, nullptr) / CS_Photo(Z, a, nullptr));
    if (step > best) {
      best = step, lo = a, hi = b;
    }
  }
  while (hi - lo > 1e-13 * hi) {
    const double middle = 0.5 * (lo + hi);
    const double y = CS_Photo(Z, middle, nullptr);
    if (std::log(y / CS_Photo(Z, lo, nullptr)) > std::log(CS_Photo(Z, hi, nullptr) / y)) {
      hi = middle;
    } else {
      lo = middle;
    }
  }
  return {lo, hi};
}
} // namespace

TEST(SandiaTableTest, MatchesXraylibOnADenseScanFrom1To100keV) {
  const int points = 3000;
  for (const ZqMaterial* material : FiveMaterials()) {
    ASSERT_NE(material, nullptr);
    SCOPED_TRACE(material->GetName());
    double worst = 0.0;
    for (int i = 0; i <= points; ++i) {
      const double energy = 1.0 * CLHEP::keV * std::pow(100.0, double(i) / points);
      worst =
          std::max(worst, std::abs(TableMu(*material, energy) / XraylibMu(*material, energy) - 1));
    }
    EXPECT_LT(worst, 1e-3);
  }
}

TEST(SandiaTableTest, FollowsEveryAbsorptionEdgeFrom1To100keV) {
  int edges = 0;
  for (const ZqMaterial* material : FiveMaterials()) {
    for (const ZqElement* element : material->GetElementVector()) {
      const int Z = element->GetZasInt();
      for (int shell = 0; shell < SHELLNUM; ++shell) {
        const double edgeKeV = EdgeEnergy(Z, shell, nullptr);
        if (edgeKeV < 1.0 || edgeKeV > 100.0) {
          continue;
        }
        SCOPED_TRACE(material->GetName() + ", Z " + std::to_string(Z) + ", shell " +
                     std::to_string(shell));
        ++edges;
        const auto [belowKeV, aboveKeV] = LocateJump(Z, edgeKeV);
        for (double energy : {belowKeV * (1 - 1e-9), belowKeV, aboveKeV, aboveKeV * (1 + 1e-9),
                              belowKeV * (1 - 1e-3), aboveKeV * (1 + 1e-3)}) {
          const double exact = XraylibMu(*material, energy * CLHEP::keV);
          EXPECT_NEAR(TableMu(*material, energy * CLHEP::keV), exact, 1e-3 * exact)
              << energy << " keV";
        }
      }
    }
  }
  // Argon K in air; xenon K, L1, L2, L3, M1, M2.
  EXPECT_EQ(edges, 7);
}

TEST(SandiaTableTest, XenonKEdgeAndWaterAbsorptionAgreeWithPublishedData) {
  const std::vector<const ZqMaterial*> materials = FiveMaterials();
  // Water at 10 keV: photo-electric mass attenuation 4.944 cm2/g (XCOM).
  const ZqMaterial& water = *materials[0];
  EXPECT_NEAR(TableMu(water, 10 * CLHEP::keV) * 10.0 / (water.GetDensity() / kGramPerCm3), 4.944,
              0.01 * 4.944);
  // Xenon: the K edge at 34.561 keV multiplies the absorption by about 6.
  const ZqMaterial& xenon = *materials[4];
  const double below = TableMu(xenon, 34.55 * CLHEP::keV);
  const double above = TableMu(xenon, 34.575 * CLHEP::keV);
  EXPECT_NEAR(above / below, 6.0, 0.3);
}

TEST(SandiaTableTest, ExtrapolatesContinuouslyAndPositivelyBeyondTheTable) {
  const double low = ZqSandiaTable::kMinEnergy;
  const double high = ZqSandiaTable::kMaxEnergy;
  EXPECT_LE(low, 0.1 * CLHEP::keV);
  EXPECT_GE(high, 500 * CLHEP::keV);
  for (const ZqMaterial* material : FiveMaterials()) {
    SCOPED_TRACE(material->GetName());
    const ZqMaterial& m = *material;
    // Joins at both ends (1e-6), then rises towards low and falls towards high energies.
    EXPECT_NEAR(TableMu(m, low * (1 - 1e-12)), TableMu(m, low), 1e-6 * TableMu(m, low));
    EXPECT_NEAR(TableMu(m, high * (1 - 1e-12)), TableMu(m, high), 1e-6 * TableMu(m, high));
    EXPECT_GT(TableMu(m, 1e-3 * low), TableMu(m, 0.5 * low));
    EXPECT_GT(TableMu(m, 0.5 * low), TableMu(m, low));
    EXPECT_LT(TableMu(m, 2 * high), TableMu(m, high));
    EXPECT_GT(TableMu(m, 1e3 * high), 0.0);
    // Energies that are not physical still get coefficients, never a read past the table.
    for (double energy : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()}) {
      const double* a = m.GetSandiaTable()->GetSandiaCofForMaterial(energy);
      ASSERT_NE(a, nullptr);
      EXPECT_TRUE(std::isfinite(a[0] + a[1] + a[2] + a[3]));
    }
  }
}
