#include "zqxrays/binding/numerics/RotateUz.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <gtest/gtest.h>

// The inline rotation gives CLHEP's results bit for bit: random vectors about
// random axes, and the axes along +z and -z that CLHEP treats apart.
TEST(RotateUzTest, EqualsCLHEPBitForBit) {
  CLHEP::HepJamesRandom engine(8);
  const auto uniform = [&engine] { return 2.0 * engine.flat() - 1.0; };
  for (int i = 0; i < 20000; ++i) {
    CLHEP::Hep3Vector axis(uniform(), uniform(), uniform());
    if (i % 100 == 0) {
      axis.set(0.0, 0.0, i % 200 == 0 ? 1.0 : -1.0);
    }
    axis = axis.unit();
    const CLHEP::Hep3Vector v(uniform(), uniform(), uniform());
    CLHEP::Hep3Vector expected = v;
    expected.rotateUz(axis);
    CLHEP::Hep3Vector actual = v;
    ZqRotateUz(actual, axis);
    ASSERT_TRUE(actual == expected) << i;
  }
}
