// Solids, navigation and touchables of the stand-in geometry.
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/GeometryTolerance.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/geometry/Tubs.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Random/JamesRandom.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using CLHEP::Hep3Vector;

namespace {
// Serves both as the expected value of a ray that never hits the solid and as the threshold that
// ExpectDistance tests against.
constexpr double kInf = ZqVSolid::kInfinity;
constexpr double kTol = 1e-9; // mm, absolute tolerance of the distances below

// One ray and the distance it should give. The direction v must have unit length, or the expected
// value would not be in mm; slanted rays therefore go through unit().
struct DistanceCase {
  const char* what;
  Hep3Vector p;
  Hep3Vector v;
  double expected;
};

// A miss only has to reach kInf, with no upper limit, while a finite distance must match within
// kTol. The label is printed on failure because the callers loop over tables and the line number
// alone would not tell which ray failed.
void ExpectDistance(double actual, double expected, const char* what) {
  if (expected >= kInf) {
    EXPECT_GE(actual, kInf) << what;
  } else {
    EXPECT_NEAR(actual, expected, kTol) << what;
  }
}
} // namespace

TEST(GeometryTest, BoxInsideDistancesAndNormals) {
  const ZqBox box("box", 10.0, 20.0, 30.0);
  // A quarter of the surface tolerance stays within the skin on either side of a face, so 10 - h
  // and 10 + h must both count as surface, while a point 1e-6 mm away must already be clearly
  // inside or outside.
  const double h = 0.25 * ZqGeometryTolerance::GetInstance()->GetSurfaceTolerance();
  EXPECT_EQ(box.Inside({0, 0, 0}), kInside);
  EXPECT_EQ(box.Inside({10.0 - h, 0, 0}), kSurface);
  // An edge point: slightly beyond the x face and exactly on the y face. Being within tolerance on
  // both axes at once still makes it surface.
  EXPECT_EQ(box.Inside({10.0 + h, 20.0, 0}), kSurface);
  EXPECT_EQ(box.Inside({10.0 + 1e-6, 0, 0}), kOutside);
  EXPECT_EQ(box.Inside({0, 0, -30.0 + 1e-6}), kInside);

  // The oblique ray starts level with the y face at -20 and has to cover 10 mm in x, so it enters
  // after 10 * sqrt(2) = sqrt(200). Contact alone is no entry: a ray that leaves from a face, or
  // slides along one, counts as a miss.
  const DistanceCase toIn[] = {
      {"head on", {-15, 0, 0}, {1, 0, 0}, 5.0},
      {"oblique", {-20, -20, 0}, Hep3Vector(1, 1, 0).unit(), std::sqrt(200.0)},
      {"misses", {-15, 25, 0}, {1, 0, 0}, kInf},
      {"moves away", {-15, 0, 0}, {-1, 0, 0}, kInf},
      {"on face, inwards", {-10, 0, 0}, {1, 0, 0}, 0.0},
      {"on face, outwards", {-10, 0, 0}, {-1, 0, 0}, kInf},
      {"grazes a face", {-10, 0, -40}, {0, 0, 1}, kInf},
  };
  for (const auto& c : toIn) {
    ExpectDistance(box.DistanceToIn(c.p, c.v), c.expected, c.what);
  }
  // The diagonal ray reaches x = 10 and y = 20 together, after sqrt(100 + 400) = sqrt(500), and so
  // leaves exactly through an edge.
  const DistanceCase toOut[] = {
      {"centre +x", {0, 0, 0}, {1, 0, 0}, 10.0},
      {"centre -z", {0, 0, 0}, {0, 0, -1}, 30.0},
      {"diagonal to an edge", {0, 0, 0}, Hep3Vector(1, 2, 0).unit(), std::sqrt(500.0)},
      {"on face, outwards", {10, 0, 0}, {1, 0, 0}, 0.0},
  };
  for (const auto& c : toOut) {
    // Starts false so that the check below passes only if DistanceToOut sets the flag. A box is
    // convex, so the flag must be true for each exit.
    bool valid = false;
    Hep3Vector n;
    ExpectDistance(box.DistanceToOut(c.p, c.v, true, &valid, &n), c.expected, c.what);
    EXPECT_TRUE(valid) << c.what;
    // Only the sign is checked, because at an edge the normal of either adjoining face would be a
    // correct answer.
    EXPECT_GE(n.dot(c.v), 0.0) << c.what;
  }
  EXPECT_EQ(box.SurfaceNormal({3, 20, 1}), Hep3Vector(0, 1, 0));
  EXPECT_EQ(box.SurfaceNormal({3, 1, -30}), Hep3Vector(0, 0, -1));
  // Without a direction the result is the distance to the nearest face: 10 - 7 = 3 from inside,
  // and 35 - 30 = 5 from outside.
  EXPECT_DOUBLE_EQ(box.DistanceToOut(Hep3Vector(7, 0, 0)), 3.0);
  EXPECT_DOUBLE_EQ(box.DistanceToIn(Hep3Vector(0, 0, 35)), 5.0);
}

TEST(GeometryTest, TubeInsideDistancesAndNormals) {
  const ZqTubs tube("tube", 2.0, 5.0, 10.0);
  EXPECT_EQ(tube.Inside({3, 0, 0}), kInside);
  EXPECT_EQ(tube.Inside({0, 0, 0}), kOutside); // in the hole
  EXPECT_EQ(tube.Inside({0, 2, 0}), kSurface);
  EXPECT_EQ(tube.Inside({0, 5, 10}), kSurface);
  EXPECT_EQ(tube.Inside({4, 0, 10.001}), kOutside);

  // Evaluates to 4, so the off-axis ray from x = -8 meets the outer surface at x = -4, after 4 mm.
  const double chordIn = std::sqrt(25.0 - 9.0); // |x| where y = 3 meets r = 5
  // The hole counts as outside. A ray along the axis passes through it without a hit, one from the
  // centre meets the inner wall after 2 mm, and one that leaves the inner wall inwards crosses the
  // full 4 mm diameter before it enters again.
  const DistanceCase toIn[] = {
      {"outer, head on", {-8, 0, 0}, {1, 0, 0}, 3.0},
      {"outer, off axis", {-8, 3, 0}, {1, 0, 0}, 8.0 - chordIn},
      {"end plane", {3, 0, -15}, {0, 0, 1}, 5.0},
      {"end plane into the hole", {0, 0, -15}, {0, 0, 1}, kInf},
      {"from the hole", {0, 0, 0}, {1, 0, 0}, 2.0},
      {"on inner surface, into the hole", {2, 0, 0}, {-1, 0, 0}, 4.0},
      {"on outer surface, outwards", {5, 0, 0}, {1, 0, 0}, kInf},
      {"misses beside", {-8, 6, 0}, {1, 0, 0}, kInf},
      {"passes beyond the end", {-8, 0, 11}, {1, 0, 0}, kInf},
  };
  for (const auto& c : toIn) {
    ExpectDistance(tube.DistanceToIn(c.p, c.v), c.expected, c.what);
  }
  // Adds the expected exit normal and validity flag to a ray. The flag is false for an exit
  // through the inner wall, where the tube continues on the far side of the hole and so does not
  // lie wholly behind the exit plane.
  struct OutCase {
    DistanceCase c;
    Hep3Vector normal;
    bool valid;
  };
  // The tangent ray at y = 3 clears the hole of radius 2 and meets r = 5 at x = 4, which gives the
  // normal (4/5, 3/5, 0). The ray towards the axis leaves at r = 2 after 1 mm, with a normal that
  // points into the hole.
  const OutCase toOut[] = {
      {{"outwards", {3, 0, 0}, {1, 0, 0}, 2.0}, {1, 0, 0}, true},
      {{"towards the axis", {3, 0, 0}, {-1, 0, 0}, 1.0}, {-1, 0, 0}, false},
      {{"along z", {3, 0, 0}, {0, 0, 1}, 10.0}, {0, 0, 1}, true},
      {{"tangent past the hole", {0, 3, 0}, {1, 0, 0}, 4.0}, {0.8, 0.6, 0}, true},
  };
  for (const auto& o : toOut) {
    // Starts as the opposite of the expected flag, so a call that leaves it untouched fails in
    // both the true and the false cases.
    bool valid = !o.valid;
    Hep3Vector n;
    ExpectDistance(tube.DistanceToOut(o.c.p, o.c.v, true, &valid, &n), o.c.expected, o.c.what);
    EXPECT_EQ(valid, o.valid) << o.c.what;
    EXPECT_NEAR((n - o.normal).mag(), 0.0, 1e-12) << o.c.what;
  }
  // On the inner wall the outward normal points towards the axis, so at y = -2 it is +y.
  EXPECT_NEAR((tube.SurfaceNormal({0, -2, 1}) - Hep3Vector(0, 1, 0)).mag(), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(tube.DistanceToOut(Hep3Vector(2.5, 0, 0)), 0.5);
  EXPECT_DOUBLE_EQ(tube.DistanceToIn(Hep3Vector(0, 0.5, 0)), 1.5);
}

// The exit distance must agree with Inside: just before it the point is inside,
// at it on the surface, just after it outside (both solids are convex along a
// ray from an inside point up to the first exit).
TEST(GeometryTest, ExitDistanceAgreesWithInsideOnRandomRays) {
  const ZqBox box("box", 3.0, 7.0, 11.0);
  const ZqTubs tube("tube", 1.0, 6.0, 4.0);
  // The fixed seed repeats the same rays on each run, so a failure can be reproduced.
  CLHEP::HepJamesRandom engine(4242);
  const ZqVSolid* solids[] = {&box, &tube};
  for (const ZqVSolid* solid : solids) {
    int tried = 0;
    while (tried < 300) {
      const Hep3Vector p(12 * engine.flat() - 6, 12 * engine.flat() - 6, 22 * engine.flat() - 11);
      // Rejection sampling: points outside or on the surface are dropped and not counted, so each
      // solid gets 300 rays that start strictly inside it.
      if (solid->Inside(p) != kInside) {
        continue;
      }
      ++tried;
      // A uniform cosine of the polar angle together with a uniform azimuth spreads the directions
      // evenly over the sphere, and deriving the sine from the cosine keeps v at unit length.
      const double cosTheta = 2 * engine.flat() - 1;
      const double phi = ZqPhysicalConstants::kTwoPi * engine.flat();
      const double sinTheta = std::sqrt(1 - cosTheta * cosTheta);
      const Hep3Vector v(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
      const double d = solid->DistanceToOut(p, v);
      EXPECT_EQ(solid->Inside(p + (d - 1e-6) * v), kInside) << solid->GetName();
      EXPECT_EQ(solid->Inside(p + d * v), kSurface) << solid->GetName();
      EXPECT_EQ(solid->Inside(p + (d + 1e-6) * v), kOutside) << solid->GetName();
      // Coming back along the ray from outside meets the same surface point.
      const Hep3Vector outside = p + (d + 1.0) * v;
      EXPECT_NEAR(solid->DistanceToIn(outside, -v), 1.0, 1e-9) << solid->GetName();
    }
  }
}

// A world with a box rotated by 90 degrees about z and translated along x; a
// tube sits inside the box, off its centre.
class GeometryNavigatorTest : public ::testing::Test {
protected:
  // The rotation turns the box's long local x axis onto global y, so the box covers x from 190 to
  // 210 and y from -100 to 100. The tube, at local x = 60, is then centred on the global point
  // (200, 60, 0) and covers z from -8 to 8.
  GeometryNavigatorTest()
      : fWorldSolid("world", 1000, 1000, 1000), fBoxSolid("box", 100, 10, 10),
        fTubeSolid("tube", 2, 5, 8), fWorldLogical(&fWorldSolid, nullptr, "World"),
        fBoxLogical(&fBoxSolid, nullptr, "Box"), fTubeLogical(&fTubeSolid, nullptr, "Tube"),
        fWorld(nullptr, Hep3Vector(), &fWorldLogical, "World", nullptr),
        fBox(&fRotation, Hep3Vector(200, 0, 0), &fBoxLogical, "Box", &fWorldLogical),
        fTube(nullptr, Hep3Vector(60, 0, 0), &fTubeLogical, "Tube", &fBoxLogical) {
    fNavigator.SetWorldVolume(&fWorld);
  }
  static CLHEP::HepRotation ZRotation() {
    CLHEP::HepRotation r;
    r.rotateZ(0.5 * ZqPhysicalConstants::kPi);
    return r;
  }

  // Members are built in declaration order and destroyed in reverse. Rotation, solids, logical
  // volumes, placements and navigator must keep this order, since each group holds pointers to
  // earlier ones.
  CLHEP::HepRotation fRotation = ZRotation();
  ZqBox fWorldSolid;
  ZqBox fBoxSolid;
  ZqTubs fTubeSolid;
  ZqLogicalVolume fWorldLogical;
  ZqLogicalVolume fBoxLogical;
  ZqLogicalVolume fTubeLogical;
  ZqPVPlacement fWorld;
  ZqPVPlacement fBox;
  ZqPVPlacement fTube;
  ZqNavigator fNavigator;
};

TEST_F(GeometryNavigatorTest, LocatesDeepestVolumeAndSurfaceSideByDirection) {
  // The box's long local x axis lies along global y after the rotation.
  struct Case {
    Hep3Vector point;
    const ZqVPhysicalVolume* expected;
  };
  // The point at y = 63.5 is 3.5 mm from the tube's axis, between its radii 2 and 5. At y = 60 the
  // point lies in the hole, which belongs to the surrounding box. A point beyond the world gives
  // null.
  const Case cases[] = {
      {{0, 0, 0}, &fWorld},     {{200, 90, 0}, &fBox}, {{250, 0, 0}, &fWorld},
      {{200, 63.5, 0}, &fTube}, {{200, 60, 0}, &fBox}, {{2000, 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fNavigator.LocateGlobalPointAndSetup(c.point), c.expected) << c.point;
  }
  // Lies on the box face at 200 - 10 = 190, where position alone is ambiguous: moving along +x
  // selects the box, along -x the world.
  const Hep3Vector onFace(190, 0, 0);
  const Hep3Vector plusX(1, 0, 0);
  const Hep3Vector minusX(-1, 0, 0);
  EXPECT_EQ(fNavigator.LocateGlobalPointAndSetup(onFace, &plusX), &fBox);
  EXPECT_EQ(fNavigator.LocateGlobalPointAndSetup(onFace, &minusX), &fWorld);
  const Hep3Vector worldFace(1000, 0, 0);
  EXPECT_EQ(fNavigator.LocateGlobalPointAndSetup(worldFace, &plusX), nullptr);
  // The last lookup ended outside the world, so there is no volume from which to make a touchable.
  EXPECT_FALSE(fNavigator.CreateTouchableHistoryHandle());
}

TEST_F(GeometryNavigatorTest, TouchableTransformsGlobalPointsIntoEachLevel) {
  const Hep3Vector point(200, 63.5, 1.0);
  fNavigator.LocateGlobalPointAndSetup(point);
  const ZqTouchableHandle touchable = fNavigator.CreateTouchableHistoryHandle();
  ASSERT_TRUE(touchable);
  EXPECT_EQ(touchable->GetHistoryDepth(), 2);
  EXPECT_EQ(touchable->GetVolume(0), &fTube);
  EXPECT_EQ(touchable->GetVolume(1), &fBox);
  EXPECT_EQ(touchable->GetVolume(2), &fWorld);
  // Box frame: its x axis is global y, so the point sits at local x = 63.5.
  const Hep3Vector inBox = *touchable->GetRotation(1) * (point - touchable->GetTranslation(1));
  EXPECT_NEAR((inBox - Hep3Vector(63.5, 0, 1)).mag(), 0.0, 1e-12);
  // Level 0 goes straight from global to tube coordinates, through both placements: 63.5 - 60 =
  // 3.5 along the local x axis.
  const Hep3Vector inTube = *touchable->GetRotation(0) * (point - touchable->GetTranslation(0));
  EXPECT_NEAR((inTube - Hep3Vector(3.5, 0, 1)).mag(), 0.0, 1e-12);
  // The same handle while the volume does not change.
  fNavigator.LocateGlobalPointAndSetup(point + Hep3Vector(0, 0, 1));
  EXPECT_EQ(fNavigator.CreateTouchableHistoryHandle()(), touchable());
  // Beyond the history, and in an empty one: no volume, no transform.
  const ZqTouchableHistory empty({});
  for (const ZqVTouchable* t : {touchable(), static_cast<const ZqVTouchable*>(&empty)}) {
    // Tries one level below and one above the valid range. The empty history has depth -1, so
    // there the two values are -1 and 0.
    for (const int depth : {-1, t->GetHistoryDepth() + 1}) {
      EXPECT_EQ(t->GetVolume(depth), nullptr) << depth;
      EXPECT_EQ(t->GetRotation(depth), nullptr) << depth;
      EXPECT_EQ(t->GetTranslation(depth), Hep3Vector()) << depth;
    }
  }
  EXPECT_EQ(empty.GetVolume(), nullptr);
}

// A ray along +z through the box and the tube in it: every boundary in turn,
// with the exit normal of each crossing pointing along the motion.
TEST_F(GeometryNavigatorTest, ComputesBoundariesThroughNestedRotatedVolumes) {
  const Hep3Vector direction(0, 0, 1);
  Hep3Vector point(200, 63.5, -50);
  struct Leg {
    double distance;
    const ZqVPhysicalVolume* next;
  };
  // Starting from z = -50, the boundaries lie at z = -10, -8, 8, 10 and 1000, and the differences
  // between them are the leg lengths. The last step leaves the world.
  const Leg legs[] = {{40, &fBox}, {2, &fTube}, {16, &fBox}, {2, &fWorld}, {990, nullptr}};
  fNavigator.LocateGlobalPointAndSetup(point, &direction);
  for (const Leg& leg : legs) {
    // Starts negative so that the check for a non-negative value also shows that ComputeStep wrote
    // it.
    double safety = -1;
    const double d = fNavigator.ComputeStep(point, direction, 5000, safety);
    // Stops the test at a wrong length, because each later leg starts from the point that this
    // step reaches.
    ASSERT_NEAR(d, leg.distance, 1e-9);
    EXPECT_GE(safety, 0.0);
    // Safety is the distance free of boundaries in any direction, so it cannot exceed the distance
    // to the boundary along this one.
    EXPECT_LE(safety, d + 1e-9);
    point += d * direction;
    EXPECT_EQ(fNavigator.LocateGlobalPointAndSetup(point, &direction, true), leg.next);
    bool valid = false;
    const Hep3Vector normal = fNavigator.GetGlobalExitNormal(point, &valid);
    EXPECT_TRUE(valid);
    EXPECT_NEAR((normal - direction).mag(), 0.0, 1e-12);
  }
  // A step that ended inside a volume has no exit normal.
  point = Hep3Vector(200, 90, 0);
  fNavigator.LocateGlobalPointAndSetup(point, &direction);
  double safety = 0;
  // The proposed 5 mm is shorter than the 10 mm to the z face, so the step meets no boundary and
  // the result is infinite rather than 5.
  EXPECT_GE(fNavigator.ComputeStep(point, direction, 5.0, safety), ZqVSolid::kInfinity);
  EXPECT_NEAR(safety, 10.0, 1e-9); // the box's half-width in its local y (global x)
  bool valid = true;
  fNavigator.GetGlobalExitNormal(point, &valid);
  EXPECT_FALSE(valid);
}

namespace {

// A box that counts the look-ups made of it (Inside and both DistanceToIn).
class CountingBox : public ZqBox {
public:
  CountingBox(double halfXY, double halfZ, long& looks)
      : ZqBox("layer", halfXY, halfXY, halfZ), fLooks(looks) {}
  ZqEInside Inside(const Hep3Vector& p) const override {
    ++fLooks;
    return ZqBox::Inside(p);
  }
  double DistanceToIn(const Hep3Vector& p, const Hep3Vector& v) const override {
    ++fLooks;
    return ZqBox::DistanceToIn(p, v);
  }
  double DistanceToIn(const Hep3Vector& p) const override {
    ++fLooks;
    return ZqBox::DistanceToIn(p);
  }

private:
  long& fLooks;
};

// 2000 layers stacked along z in a world box: thicknesses of 0.1 to 0.5 mm, a
// gap of world after every tenth, every seventh layer narrower than the rest.
class LayerStackTest : public ::testing::Test {
protected:
  static constexpr int kLayers = 2000;
  LayerStackTest()
      : fWorldSolid("world", 1000, 1000, 1000), fWorldLogical(&fWorldSolid, nullptr, "World"),
        fWorld(nullptr, Hep3Vector(), &fWorldLogical, "World", nullptr) {
    double z = -400.0;
    for (int i = 0; i < kLayers; ++i) {
      const double thickness = 0.1 + 0.1 * ((7 * i) % 5);
      const double half = i % 7 == 3 ? 50.0 : 900.0;
      fSolids.push_back(std::make_unique<CountingBox>(half, 0.5 * thickness, fLooks));
      fLogicals.push_back(std::make_unique<ZqLogicalVolume>(fSolids.back().get(), nullptr, "L"));
      fPlacements.push_back(std::make_unique<ZqPVPlacement>(
          nullptr, Hep3Vector(0, 0, z + 0.5 * thickness), fLogicals.back().get(),
          "layer" + std::to_string(i), &fWorldLogical));
      fLow.push_back(z);
      z += thickness + (i % 10 == 9 ? 0.05 : 0.0);
    }
    fNavigator.SetWorldVolume(&fWorld);
  }

  long fLooks = 0;
  ZqBox fWorldSolid;
  ZqLogicalVolume fWorldLogical;
  ZqPVPlacement fWorld;
  std::vector<std::unique_ptr<CountingBox>> fSolids;
  std::vector<std::unique_ptr<ZqLogicalVolume>> fLogicals;
  std::vector<std::unique_ptr<ZqPVPlacement>> fPlacements;
  std::vector<double> fLow;
  ZqNavigator fNavigator;
};

} // namespace

// Along the stack and back, every layer and every gap is entered in turn, each
// step ending at the next boundary; a step looks at a few layers, not at all
// 2000 (the cost of a step must not grow with the layers).
TEST_F(LayerStackTest, WalksThroughEveryLayerLookingAtAFew) {
  for (const double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    const Hep3Vector direction(0, 0, sign);
    Hep3Vector point(10, -20, sign > 0 ? -450.0 : 450.0);
    fNavigator.LocateGlobalPointAndSetup(point, &direction);
    std::vector<int> entered;
    long steps = 0;
    fLooks = 0;
    while (const ZqVPhysicalVolume* volume =
               fNavigator.LocateGlobalPointAndSetup(point, &direction, steps > 0)) {
      if (volume != &fWorld) {
        entered.push_back(std::stoi(volume->GetName().substr(5)));
        const double low = fLow[static_cast<std::size_t>(entered.back())];
        const double thickness =
            2.0 * fSolids[static_cast<std::size_t>(entered.back())]->GetZHalfLength();
        EXPECT_NEAR(point.z(), sign > 0 ? low : low + thickness, 1e-9) << entered.back();
      }
      double safety = 0.0;
      const double step = fNavigator.ComputeStep(point, direction, 1e4, safety);
      ASSERT_LT(step, 1e4);
      point += step * direction;
      ++steps;
    }
    ASSERT_EQ(entered.size(), std::size_t(kLayers));
    for (int i = 0; i < kLayers; ++i) {
      EXPECT_EQ(entered[static_cast<std::size_t>(i)], sign > 0 ? i : kLayers - 1 - i);
    }
    EXPECT_LT(static_cast<double>(fLooks) / steps, 8.0);
  }
}

// Random points and directions: the volume located, the distance to the next
// boundary, its normal and the safety are those of a look at every layer.
TEST_F(LayerStackTest, FindsWhatALookAtEveryLayerFinds) {
  CLHEP::HepJamesRandom engine(17);
  int checked = 0; // points in the world, between layers
  for (int n = 0; n < 2000; ++n) {
    const Hep3Vector point(1900 * engine.flat() - 950, 1900 * engine.flat() - 950,
                           900 * engine.flat() - 450);
    const double cosine = 2 * engine.flat() - 1;
    const double phi = 2 * ZqPhysicalConstants::kPi * engine.flat();
    const double sine = std::sqrt(1 - cosine * cosine);
    const Hep3Vector direction(sine * std::cos(phi), sine * std::sin(phi),
                               n % 5 == 0 ? 0.0 : cosine);
    const Hep3Vector unit = direction.unit();
    // The look at every layer.
    const ZqVPhysicalVolume* holder = &fWorld;
    for (const auto& placement : fPlacements) {
      const Hep3Vector local = point - placement->GetTranslation();
      if (placement->GetLogicalVolume()->GetSolid()->Inside(local) != kOutside) {
        holder = placement.get();
        break;
      }
    }
    ASSERT_EQ(fNavigator.LocateGlobalPointAndSetup(point, &unit), holder) << n;
    if (holder != &fWorld) {
      continue;
    }
    double expected = fWorldSolid.DistanceToOut(point, unit);
    double expectedSafety = fWorldSolid.DistanceToOut(point);
    const ZqPVPlacement* hit = nullptr;
    for (const auto& placement : fPlacements) {
      const ZqVSolid* solid = placement->GetLogicalVolume()->GetSolid();
      const Hep3Vector local = point - placement->GetTranslation();
      expectedSafety = std::min(expectedSafety, solid->DistanceToIn(local));
      const double distance = solid->DistanceToIn(local, unit);
      if (distance < expected) {
        expected = distance;
        hit = placement.get();
      }
    }
    double safety = -1.0;
    EXPECT_EQ(fNavigator.ComputeStep(point, unit, 1e4, safety), expected) << n;
    EXPECT_EQ(safety, expectedSafety) << n;
    const Hep3Vector end = point + expected * unit;
    EXPECT_EQ(fNavigator.LocateGlobalPointAndSetup(end, &unit, true), hit) << n; // null: out
    ++checked;
  }
  EXPECT_GT(checked, 300);
}
