// Tests of the XTR sampler on hand-made tables whose Lorentz-factor bins and
// photon-energy nodes all differ, with a scripted engine passed to it: each
// draw of the energy (blended bins, the interval of the lower bin), of the
// angle (the table of the bin above, the vector of the first photon-energy
// node above the energy, linear in the cumulative count) and of the Gaussian
// fallback gives the photon worked out by hand, with the number of draws the
// sampler documents.
#include "zqxrays/xtr/tables/XTRSampler.hh"
#include "support/CountingEngine.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/xtr/tables/XTRTables.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {
using Values = std::initializer_list<double>;

ZqXTRTables::Table TableOf(const std::vector<std::pair<Values, Values>>& vectors) {
  std::shared_ptr<ZqPhysicsTable> table = ZqMakeSharedPhysicsTable(vectors.size());
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    auto* vector = new ZqPhysicsFreeVector(vectors[i].first.size());
    std::size_t j = 0;
    for (auto x = vectors[i].first.begin(), y = vectors[i].second.begin();
         x != vectors[i].first.end(); ++x, ++y, ++j) {
      vector->PutValue(j, *x, *y);
    }
    table->insertAt(i, vector);
  }
  return table;
}

// Three Lorentz-factor bins at proton kinetic energies 1e5, 1e6 and 1e7 MeV,
// photon-energy nodes of the angle tables at 1, 2, 4 and 8 keV. The bins'
// energy nodes differ, and so do the squared angles of their angle tables
// (0, 1, 4, 9 e-6 times the bin's number plus one), so that a wrong bin shows.
ZqXTRTables MakeTables() {
  ZqXTRTables tables(std::make_shared<ZqPhysicsLogVector>(1e5, 1e8, 3),
                     std::make_shared<ZqPhysicsLogVector>(0.001, 0.008, 3), 3, 4,
                     ZqTableKey::Digest{0, 0});
  tables.SetEnergyTable(TableOf({{{0.001, 0.002, 0.004, 0.008}, {6, 3, 1, 0}},
                                 {{0.001, 0.0025, 0.0045, 0.008}, {10, 5, 2, 0}},
                                 {{0.001, 0.003, 0.005, 0.008}, {20, 12, 4, 0}}}));
  // Per bin, per photon-energy node: the counts above each squared angle.
  std::vector<ZqXTRTables::Table> bank;
  for (int bin = 0; bin < 3; ++bin) {
    const double s = (bin + 1.0) * 1e-6;
    const Values angles = {0.0, 1 * s, 4 * s, 9 * s};
    bank.push_back(TableOf({{angles, {2, 1, 0.5, 0}},
                            {angles, {12, 6, 2, 0}},
                            {angles, {8, 8, 4, 0}},
                            {angles, {4, 3, 1, 0}}}));
  }
  tables.AppendAngleTables(bank);
  return tables;
}

struct Draw {
  const char* what;
  double scaledTkin;
  int iTkin;
  Values script;
  double energy; // MeV
  double theta2; // rad^2
  int draws;
};

TEST(XTRSamplerTest, EachDrawGivesThePhotonOfTheTables) {
  const ZqXTRTables tables = MakeTables();
  const ZqXTRSampler sampler(tables, true);
  const Draw draws[] = {
      // Halfway (w1 = w2 = 1/2) between bins 0 and 1: counts 8, 4, 1.5, 0.
      // 0.6 * 8 = 4.8 falls at node 1: energy in bin 0's [1, 2] keV, 1/4 of
      // the way; angle from bin 1's vector of node 1 (counts 12, 6, 2, 0 at
      // 0, 2, 8, 18 e-6): 0.75 * 12 = 9 lies halfway between 12 and 6.
      {"between bins", 5.5e5, 1, {0.6, 0.25, 0.75}, 0.00125, 1e-6, 3},
      // 0.1 * 8 = 0.8 falls at node 3: energy in [4, 8] keV; angle from the
      // vector of node 3 (counts 4, 3, 1, 0): 0.5 * 4 = 2 falls at node 2,
      // halfway through [2, 8] e-6.
      {"top interval", 5.5e5, 1, {0.1, 0.5, 0.5}, 0.006, 5e-6, 3},
      // Weights 5/9 and 4/9 of bins 1 and 2: counts 130/9, 73/9, 26/9, 0;
      // 0.4 * 130/9 falls at node 2, energy in bin 1's [2.5, 4.5] keV; bin 2's
      // vector of node 2 (counts 8, 8, 4, 0 at 0, 3, 12, 27 e-6), 0.9 * 8 =
      // 7.2, at 0.2 of [3, 12] e-6.
      {"between bins 1 and 2", 5e6, 2, {0.4, 0.5, 0.9}, 0.0035, 4.8e-6, 3},
      // Above the grid: bin 2 alone (20, 12, 4, 0 at 1, 3, 5, 8 keV) and its
      // angle table; 0.99 * 20 = 19.8 falls at node 1, energy in [1, 3] keV;
      // node 1's vector, 0.2 * 12 = 2.4, at 0.9 of [3, 12] e-6.
      {"above the grid", 2e8, 3, {0.99, 0.25, 0.2}, 0.0015, 11.1e-6, 3},
      // The whole count drawn: energy and theta2 at node 0, no further draw.
      {"first nodes", 5.5e5, 1, {1.0, 1.0}, 0.001, 0.0, 2},
  };
  for (const Draw& d : draws) {
    SCOPED_TRACE(d.what);
    CountingEngine engine;
    engine.Script(d.script);
    const ZqXTRSampler::Photon photon = sampler(d.scaledTkin, d.iTkin, 1000.0, engine);
    EXPECT_NEAR(photon.energy, d.energy, 1e-15);
    EXPECT_NEAR(photon.theta, std::sqrt(d.theta2), 1e-12);
    EXPECT_EQ(engine.Draws(), d.draws);
  }
  // Where the count is flat (only for a direct call: a drawn target always
  // falls where it drops), theta2 is uniform in the interval, one more draw.
  const ZqPhysicsVector& flat = *(*tables.GetAngleTableBank()[2])(2);
  CountingEngine engine;
  engine.Script({0.3});
  EXPECT_NEAR(ZqXTRSampler::Theta2InInterval(flat, 8.0, 1, engine), 0.9e-6, 1e-18);
  EXPECT_EQ(engine.Draws(), 1);
}

TEST(XTRSamplerTest, WithoutAngleTablesTheAngleIsAFoldedGaussianCappedAtOneTenth) {
  // Width pi / gamma; the draw at Phi(-1) (0.158655254, Abramowitz & Stegun,
  // Handbook of Mathematical Functions, table 26.1, p. 966) lies one width out,
  // folded to a positive angle; far out the angle is capped.
  const ZqXTRTables tables = MakeTables();
  const ZqXTRSampler sampler(tables, false);
  const double gamma = 500.0;
  const double width = ZqPhysicalConstants::kPi / gamma;
  CountingEngine engine;
  engine.Script({0.6, 0.25, 0.158655254});
  const ZqXTRSampler::Photon photon = sampler(5.5e5, 1, gamma, engine);
  EXPECT_NEAR(photon.energy, 0.00125, 1e-15);
  EXPECT_NEAR(photon.theta, width, 1e-5 * width);
  EXPECT_EQ(engine.Draws(), 3);
  // Seven widths out at a Lorentz factor of 100: 0.22 rad, capped.
  engine.Script({0.6, 0.25, 1e-12});
  EXPECT_EQ(sampler(5.5e5, 1, 100.0, engine).theta, ZqXTRSampler::kMaxEmissionAngle);
}
} // namespace
