/*
 * Checks a table of material properties that holds vectors over energy and single constants under
 * string keys. Vectors go in through AddProperty, which returns null and reports a code when the
 * input is malformed, and come back as pointers. GROUPVEL is not added here but derived from
 * RINDEX when it is first asked for. Where reports matter, a RecordingExceptionHandler is created
 * before the calls that may raise them and is read afterwards.
 */
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include <gtest/gtest.h>

#include <cmath>

TEST(MaterialPropertiesTableTest, VectorsAndConstants) {
  RecordingExceptionHandler handler;
  ZqMaterialPropertiesTable table;
  ASSERT_NE(table.AddProperty("RINDEX", {2e-6, 3e-6}, {1.5, 1.5}), nullptr);
  table.AddConstProperty("SCINTILLATIONYIELD", 1e4);
  EXPECT_DOUBLE_EQ(table.GetProperty("RINDEX")->Value(2.5e-6), 1.5);
  // An absent vector is a normal answer, null with no report; an absent constant is a fatal
  // report.
  EXPECT_EQ(table.GetProperty("ABSLENGTH"), nullptr);
  EXPECT_DOUBLE_EQ(table.GetConstProperty("SCINTILLATIONYIELD"), 1e4);
  EXPECT_TRUE(handler.Reports().empty());
}

TEST(MaterialPropertiesTableTest, MissingConstantIsReportedAsMat202AndGivesZero) {
  RecordingExceptionHandler handler;
  ZqMaterialPropertiesTable table;
  EXPECT_EQ(table.GetConstProperty("FASTTIMECONSTANT"), 0.0);
  ASSERT_EQ(handler.Reports().size(), 1u);
  const auto& r = handler.Reports()[0];
  EXPECT_EQ(r.origin, "ZqMaterialPropertiesTable::GetConstProperty()");
  EXPECT_EQ(r.code, "mat202");
  EXPECT_EQ(r.severity, FatalException);
  EXPECT_EQ(r.description, "Constant Material Property not found: \"FASTTIMECONSTANT\".");
}

TEST(MaterialPropertiesTableTest, BadVectorsAreRefusedWithAReason) {
  RecordingExceptionHandler handler;
  ZqMaterialPropertiesTable table;
  struct Case {
    std::vector<double> e, v;
    const char* code;
  } cases[] = {{{}, {}, "mat204"},
               {{1e-6, 2e-6}, {1.3}, "mat206"},
               {{2e-6, 1e-6}, {1.3, 1.4}, "mat205"},
               {{1e-6, 1e-6}, {1.3, 1.4}, "mat205"},
               {{1e-6, 2e-6}, {1.3, std::nan("")}, "mat205"}};
  for (const Case& c : cases) {
    // Reports add up in the handler, so each row starts from none and the count of 1 belongs to
    // that row.
    handler.Clear();
    EXPECT_EQ(table.AddProperty("RINDEX", c.e, c.v), nullptr) << c.code;
    EXPECT_EQ(handler.Count(c.code), 1) << c.code;
  }
  // None of the refused vectors may leave an entry behind under the key.
  EXPECT_EQ(table.GetProperty("RINDEX"), nullptr);
}

TEST(MaterialPropertiesTableTest, GroupVelocityFollowsTheDispersionOfRindex) {
  // n(E) = a + b E: the group index is n + E dn/dE = a + 2 b E, exact for a
  // linear index with central differences.
  const double a = 1.30;
  const double b = 0.01 / 1e-6; // per MeV
  std::vector<double> energies, indices;
  for (int i = 0; i <= 6; ++i) {
    // Runs from 2.0 to 3.5 eV in MeV. At 2e-6 the index is 1.30 + 0.02 = 1.32 and the group index
    // 1.30 + 0.04 = 1.34.
    energies.push_back((2.0 + 0.25 * i) * 1e-6);
    indices.push_back(a + b * energies.back());
  }
  ZqMaterialPropertiesTable table;
  table.AddProperty("RINDEX", energies, indices);
  const ZqPhysicsOrderedFreeVector* vg = table.GetProperty("GROUPVEL");
  ASSERT_NE(vg, nullptr);
  ASSERT_EQ(vg->GetVectorLength(), energies.size());
  for (std::size_t i = 0; i < energies.size(); ++i) {
    const double expected = ZqPhysicalConstants::kSpeedOfLight / (a + 2.0 * b * energies[i]);
    EXPECT_NEAR((*vg)[i], expected, 1e-12 * expected);
  }
  EXPECT_EQ(table.GetProperty("GROUPVEL"), vg); // computed once, then stored

  ZqMaterialPropertiesTable withoutIndex;
  EXPECT_EQ(withoutIndex.GetProperty("GROUPVEL"), nullptr);
}
