#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
// Points go in as given, so the list must not step back in abscissa: such a point is refused and
// would be missing from the result.
ZqPhysicsOrderedFreeVector Ordered(std::initializer_list<std::pair<double, double>> points) {
  ZqPhysicsOrderedFreeVector v;
  for (const auto& [e, y] : points) {
    v.InsertValues(e, y);
  }
  return v;
}
} // namespace

TEST(PhysicsVectorTest, LinearInterpolationAndCachedRepeat) {
  const auto v = Ordered({{1.0, 10.0}, {2.0, 30.0}, {4.0, 30.0}, {5.0, 0.0}});
  struct Case {
    double e, expected;
  } cases[] = {{1.0, 10.0}, {1.25, 15.0}, {2.0, 30.0}, {3.0, 30.0}, {4.5, 15.0},
               {5.0, 0.0},  {1.25, 15.0}, {4.75, 7.5}, {1.5, 20.0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(v.Value(c.e), c.expected, 1e-12 * std::fabs(c.expected) + 1e-15) << c.e;
    // The host's name of the same lookup.
    EXPECT_NEAR(v.ComputeValue(c.e), c.expected, 1e-12 * std::fabs(c.expected) + 1e-15) << c.e;
  }
}

// Every mutator must drop the cached last lookup: each case looks a value up,
// changes the vector, and looks the same abscissa up again.
TEST(PhysicsVectorTest, EveryMutationDropsTheCachedLookup) {
  RecordingExceptionHandler handler; // the first lookups below may be out of range
  struct Case {
    const char* what;
    // The closures capture by reference, so both act on the same vector and its cached state
    // carries over from before to after.
    std::function<double()> before, after;
    double expectedBefore, expectedAfter;
  };
  ZqPhysicsOrderedFreeVector empty, extended, inverted;
  extended.InsertValues(1.0, 10.0);
  extended.InsertValues(2.0, 20.0);
  inverted.InsertValues(1.0, 0.0);
  inverted.InsertValues(2.0, 1.0);
  ZqPhysicsLinearVector linear(0.0, 4.0, 4);
  ZqPhysicsFreeVector free(2);
  free.PutValue(0, 0.0, 0.0);
  free.PutValue(1, 4.0, 8.0);
  const Case cases[] = {
      {"first points of an empty vector", [&] { return empty.Value(1.5); },
       [&] {
         empty.InsertValues(1.0, 10.0);
         empty.InsertValues(2.0, 20.0);
         return empty.Value(1.5);
       },
       0.0, 15.0},
      {"a point beyond the last", [&] { return extended.Value(3.0); },
       [&] {
         // The first lookup at 3.0 was clamped to 20; now it lies midway between 2 and 4, which
         // gives 30.
         extended.InsertValues(4.0, 40.0);
         return extended.Value(3.0);
       },
       20.0, 30.0},
      {"inverse lookup after a point beyond the last", [&] { return inverted.GetEnergy(0.5); },
       [&] {
         // The second inverse asks for 1.5, above the old last value of 1, so 2.5 comes out only
         // if the new interval is seen.
         inverted.InsertValues(3.0, 2.0);
         return inverted.GetEnergy(1.5);
       },
       1.5, 2.5},
      {"a node value", [&] { return linear.Value(1.5); },
       [&] {
         // Nodes lie at 0, 1, 2, 3 and 4 with value 0 until set; 1.5 is then midway between 6 and
         // 0.
         linear.PutValue(1, 6.0);
         return linear.Value(1.5);
       },
       0.0, 3.0},
      {"a node abscissa and value", [&] { return free.Value(2.0); },
       [&] {
         // The last node moves from 4 to 2, so 2.0 changes from the middle of the interval to its
         // upper end.
         free.PutValue(1, 2.0, 2.0);
         return free.Value(2.0);
       },
       4.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This must stay a separate statement ahead of the next one: it fills the cache that the
    // mutation has to drop.
    EXPECT_DOUBLE_EQ(c.before(), c.expectedBefore);
    EXPECT_DOUBLE_EQ(c.after(), c.expectedAfter);
  }
}

TEST(PhysicsVectorTest, OutOfRangeClampsWithOneWarningPerVector) {
  RecordingExceptionHandler handler;
  const auto v = Ordered({{1.0, 2.0}, {3.0, 4.0}});
  EXPECT_DOUBLE_EQ(v.Value(0.5), 2.0);
  EXPECT_DOUBLE_EQ(v.Value(7.0), 4.0);
  // A NaN gives the first value, and as the third bad lookup on this vector it adds no warning.
  EXPECT_DOUBLE_EQ(v.Value(std::nan("")), 2.0);
  EXPECT_EQ(handler.Count("phys001"), 1);
  const ZqPhysicsOrderedFreeVector empty;
  EXPECT_EQ(empty.Value(1.0), 0.0);
  EXPECT_EQ(handler.Count("phys001"), 2);
}

TEST(PhysicsVectorTest, InverseLookupOfMonotonicValues) {
  const auto v = Ordered({{2.0, 0.0}, {3.0, 1.0}, {4.0, 1.5}});
  EXPECT_DOUBLE_EQ(v.GetEnergy(0.5), 2.5);
  EXPECT_DOUBLE_EQ(v.GetEnergy(1.25), 3.5);
  EXPECT_DOUBLE_EQ(v.GetEnergy(-1.0), 2.0);
  EXPECT_DOUBLE_EQ(v.GetEnergy(9.0), 4.0);
  // The step is exact in binary, so the loop reaches 4.0 itself. The round trip works because the
  // values rise strictly, leaving one abscissa for each value.
  for (double e = 2.0; e <= 4.0; e += 0.125) {
    EXPECT_NEAR(v.GetEnergy(v.Value(e)), e, 1e-12);
  }
  EXPECT_EQ(v.GetFirstEnergy(), 2.0);
  EXPECT_EQ(v.GetLastValue(), 1.5);
}

TEST(PhysicsVectorTest, DecreasingAbscissaIsRefused) {
  RecordingExceptionHandler handler;
  ZqPhysicsOrderedFreeVector v;
  v.InsertValues(2.0, 1.0);
  v.InsertValues(1.0, 5.0);
  EXPECT_EQ(v.GetVectorLength(), 1u);
  EXPECT_TRUE(handler.Has("phys003"));
}

TEST(PhysicsVectorTest, UniformGridsHaveNbinPlusOneNodesAndFindEveryInterval) {
  ZqPhysicsLogVector log(1e-3, 1e-1, 50);
  ZqPhysicsLinearVector lin(0.0, 0.001, 50);
  ASSERT_EQ(log.GetVectorLength(), 51u);
  ASSERT_EQ(lin.GetVectorLength(), 51u);
  // Fifty equal logarithmic bins over two decades put node 25 at the geometric mean of the ends.
  EXPECT_NEAR(log.Energy(25), 1e-2, 1e-14);
  EXPECT_DOUBLE_EQ(log.Energy(50), 1e-1);
  EXPECT_NEAR(lin.Energy(10), 2e-4, 1e-18);
  // Values equal to the abscissa: interpolation must reproduce it in every interval.
  for (std::size_t i = 0; i < 51; ++i) {
    log.PutValue(i, log.Energy(i));
    lin.PutValue(i, lin.Energy(i));
  }
  for (int k = 0; k <= 1000; ++k) {
    // Both sweeps place about 20 probes in each of the 50 bins, ends included.
    const double eLog = 1e-3 * std::pow(100.0, k / 1000.0);
    const double eLin = 0.001 * k / 1000.0;
    EXPECT_NEAR(log.Value(eLog), eLog, 1e-12 * eLog);
    EXPECT_NEAR(lin.Value(eLin), eLin, 1e-15);
  }
}

TEST(PhysicsVectorTest, BadGridsAreReportedAndEmpty) {
  RecordingExceptionHandler handler;
  // A logarithmic grid cannot start at zero, and the linear one below ends before it starts; each
  // adds one report.
  ZqPhysicsLogVector zeroStart(0.0, 1.0, 10);
  ZqPhysicsLinearVector reversed(1.0, 0.5, 10);
  EXPECT_TRUE(zeroStart.IsEmpty());
  EXPECT_TRUE(reversed.IsEmpty());
  EXPECT_EQ(handler.Count("phys004"), 2);
}

TEST(PhysicsVectorTest, FreeVectorAndTableOwnership) {
  auto* free = new ZqPhysicsFreeVector(3);
  free->PutValue(0, 1.0, 1.0);
  free->PutValue(1, 2.0, 4.0);
  free->PutValue(2, 3.0, 9.0);
  EXPECT_DOUBLE_EQ(free->Value(2.5), 6.5);
  ZqPhysicsTable table(2);
  // Slot 1 is filled before slot 0, and the later call neither shifts this entry nor grows the
  // table.
  table.insertAt(1, free);
  table.insertAt(0, new ZqPhysicsOrderedFreeVector());
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table[1], free);
  // The test deletes neither vector itself, so free must not be used after this call.
  table.clearAndDestroy(); // the leak checker of the sanitiser build watches this
  EXPECT_EQ(table.size(), 0u);
}

TEST(PhysicsVectorTest, InverseLookupAgreesWithAPlainSearchOnRaggedSpectra) {
  // Cumulative spectra with flat stretches (zero intensity) and uneven steps,
  // as the optical processes build them; the answer is the first interval
  // that reaches the value, interpolated linearly.
  CLHEP::HepJamesRandom engine(99);
  for (int trial = 0; trial < 20; ++trial) {
    ZqPhysicsOrderedFreeVector v;
    std::vector<double> e, y;
    double sum = 0.0;
    const int n = 2 + trial * 7;
    for (int i = 0; i < n; ++i) {
      // Point i falls between 1 + i and 2 + i, which keeps the abscissas ascending despite the
      // random steps.
      e.push_back(1.0 + i + engine.flat());
      // The sum is stored before it grows, so every spectrum starts at 0.
      y.push_back(sum);
      v.InsertValues(e.back(), y.back());
      sum += engine.flat() < 0.3 ? 0.0 : std::pow(engine.flat(), 3);
    }
    for (int k = 0; k <= 200; ++k) {
      const double value = y.back() * k / 200.0;
      std::size_t i = 0;
      // Stopping at the first value not below the target leaves y[i - 1] < value <= y[i], so the
      // division below never meets a flat stretch.
      while (i < y.size() && y[i] < value) {
        ++i;
      }
      double expected = e.front();
      if (i == y.size()) {
        expected = e.back();
      } else if (i > 0) {
        expected = e[i - 1] + (e[i] - e[i - 1]) * (value - y[i - 1]) / (y[i] - y[i - 1]);
      }
      // The top value belongs to the last abscissa even when the spectrum ends flat: for values 0,
      // 1, 1 the search stops at the second point, but the third is expected. This also covers a
      // spectrum that is zero throughout.
      if (value >= y.back()) {
        expected = e.back();
      }
      EXPECT_NEAR(v.GetEnergy(value), expected, 1e-12 * expected) << trial << " " << k;
    }
  }
}

TEST(PhysicsVectorTest, InterpolationAndInverseStayFiniteAtTheEndsOfTheDoubleRange) {
  // Spans whose products or differences leave the double range: the
  // interpolated value and the inverse must still be the straight line
  // value = slope * energy (slopes exact in binary), checked at the ends and
  // inside against that line.
  struct Case {
    double e1, e2, slope;
  } cases[] = {{1e294, 1.5e294, 0.5},    // (e2 - e1) (v - v1) overflows
               {1e300, 5e307, 0.5},      // so does (v2 - v1) (e - e1)
               {-1.5e308, 1.5e308, 0.5}, // e2 - e1 overflows
               {-1.5e308, 1.5e308, 1.0}, // and v2 - v1 too
               {-1e308, 5e307, 1.0}};
  for (const Case& c : cases) {
    const auto v = Ordered({{c.e1, c.slope * c.e1}, {c.e2, c.slope * c.e2}});
    for (const double w : {0.0, 0.125, 0.5, 0.875, 1.0}) {
      // Weighting the ends separately avoids e2 - e1, which overflows for the span from -1.5e308
      // to 1.5e308.
      const double e = c.e1 * (1.0 - w) + c.e2 * w;
      // The tolerance follows the larger end, because a symmetric span has its middle at 0, where
      // a relative one would allow no rounding.
      const double tolerance = 1e-14 * std::max(std::fabs(c.e1), std::fabs(c.e2));
      EXPECT_NEAR(v.Value(e), c.slope * e, tolerance) << c.e1 << " " << c.slope << " " << w;
      EXPECT_NEAR(v.GetEnergy(c.slope * e), e, tolerance) << c.e1 << " " << c.slope << " " << w;
    }
  }
  // The full width 2e308 exceeds the double range although one step, 5e307, fits. Likewise the
  // ratio of the logarithmic ends, 1e600, overflows, while each of its six bins spans 100 decades.
  ZqPhysicsLinearVector lin(-1e308, 1e308, 4);
  ZqPhysicsLogVector log(1e-300, 1e300, 6);
  ASSERT_EQ(lin.GetVectorLength(), 5u);
  ASSERT_EQ(log.GetVectorLength(), 7u);
  EXPECT_DOUBLE_EQ(lin.Energy(1), -5e307);
  EXPECT_DOUBLE_EQ(lin.Energy(2), 0.0);
  EXPECT_NEAR(log.Energy(3), 1.0, 1e-12);
  EXPECT_NEAR(log.Energy(4), 1e100, 1e88);
}
