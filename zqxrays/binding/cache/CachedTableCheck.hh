// Checks of tables read back from the table cache against what a table build
// can produce, so that a file with a sound header and checksum but numbers no
// build makes (written by another program, or by hand) is refused and the
// tables are built afresh. A process checks its tables the same way before it
// keeps them, so that a refusal always means a file it did not write.
#pragma once

#include <cstddef>

class ZqPhysicsVector;

class ZqCachedTableCheck {
public:
  // A cumulative count filled from the top over its first `used` nodes: every
  // value finite and not negative, none above the one before it, 0 at node
  // used - 1 and at every node after it.
  static bool IsCumulative(const ZqPhysicsVector& vector, std::size_t used);
  // The same node abscissae, bit for bit, as the grid a build uses.
  static bool HasAbscissae(const ZqPhysicsVector& vector, const ZqPhysicsVector& grid);
  // Abscissae that start at 0 and never decrease, all finite.
  static bool RisesFromZero(const ZqPhysicsVector& vector);
};
