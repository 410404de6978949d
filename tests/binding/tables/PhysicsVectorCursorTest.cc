#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include "support/RecordingExceptionHandler.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <gtest/gtest.h>

#include <vector>

// A cursor's lookups equal the vector's own, bit for bit, on even, uneven and
// stepped grids (a node given twice), at the nodes, and outside the range
// (where both give the end values).
TEST(PhysicsVectorCursorTest, EqualsValueBitForBit) {
  RecordingExceptionHandler handler; // the out-of-range warnings
  const std::vector<std::vector<double>> grids = {
      {2.0, 2.5, 3.0, 3.5},
      {1.0, 1.01, 1.02, 4.0, 9.0, 9.5, 30.0},
      {1.0, 20.0, 29.0, 29.5, 29.9, 30.0},
      {1.0, 2.0, 2.0, 3.0, 5.0},
      {7.0, 8.0},
  };
  CLHEP::HepJamesRandom engine(5);
  for (const std::vector<double>& grid : grids) {
    ZqPhysicsOrderedFreeVector vector;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      vector.InsertValues(grid[i], 1.0 + 0.3 * static_cast<double>(i * i) - 0.1 * grid[i]);
    }
    const ZqPhysicsVector::Cursor cursor(vector);
    std::vector<double> energies = grid;
    energies.push_back(grid.front() - 1.0);
    energies.push_back(grid.back() + 1.0);
    for (int i = 0; i < 5000; ++i) {
      energies.push_back(grid.front() + engine.flat() * (grid.back() - grid.front()));
    }
    for (const double e : energies) {
      ASSERT_EQ(cursor.Value(e), vector.Value(e)) << e;
    }
  }
}
