/*
 * Finds where a point lies in the tree of placed volumes and how far a straight line runs to the
 * next boundary. LocateGlobalPointAndSetup walks down from the world, builds a transform per level
 * and stores the path; ComputeStep measures from the last volume of that path and notes the normal
 * of the nearest surface. The next locate turns this candidate into the exit normal if told that a
 * boundary was crossed, so the calls alternate: locate, step, locate at the end point.
 */
#include "zqxrays/binding/geometry/Navigator.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/geometry/VSolid.hh"

#include <algorithm>

// Path, touchable and normal belong to the old world, so they are dropped; ComputeStep returns
// kInfinity until a point is located again.
void ZqNavigator::SetWorldVolume(ZqVPhysicalVolume* world) {
  fWorld = world;
  fPath.clear();
  fTouchable = ZqTouchableHandle();
  fExitNormalValid = false;
}

ZqNavigator::Level ZqNavigator::Enter(const Level& mother, const ZqVPhysicalVolume* daughter) {
  // The placement is given in the mother's frame: the daughter's origin is at
  // T_mother + R_mother^-1 t, its axes rotated by r relative to the mother's.
  Level level{daughter, mother.toLocal,
              mother.translation + mother.toLocal.inverse() * daughter->GetTranslation()};
  // Without a rotation the daughter keeps the mother's axes, already copied into the level.
  if (const CLHEP::HepRotation* rotation = daughter->GetRotation()) {
    level.toLocal = rotation->inverse() * mother.toLocal;
  }
  return level;
}

CLHEP::Hep3Vector ZqNavigator::ToLocal(const Level& level, const CLHEP::Hep3Vector& global) {
  return level.toLocal * (global - level.translation);
}

CLHEP::Hep3Vector ZqNavigator::ToLocalDirection(const Level& level,
                                                const CLHEP::Hep3Vector& global) {
  return level.toLocal * global;
}

CLHEP::Hep3Vector ZqNavigator::ToGlobalDirection(const Level& level,
                                                 const CLHEP::Hep3Vector& local) {
  return level.toLocal.inverse() * local;
}

bool ZqNavigator::Contains(const Level& level, const CLHEP::Hep3Vector& point,
                           const CLHEP::Hep3Vector* direction) {
  const ZqVSolid* solid = level.volume->GetLogicalVolume()->GetSolid();
  const CLHEP::Hep3Vector local = ToLocal(level, point);
  switch (solid->Inside(local)) {
  case kInside:
    return true;
  case kOutside:
    return false;
  // Falls through to the direction test, where motion along the face (dot product 0) counts as
  // outside.
  case kSurface:
    break;
  }
  // On the surface: inside when moving inwards (or when no direction is known).
  return direction == nullptr ||
         solid->SurfaceNormal(local).dot(ToLocalDirection(level, *direction)) < 0.0;
}

ZqVPhysicalVolume* ZqNavigator::LocateGlobalPointAndSetup(const CLHEP::Hep3Vector& point,
                                                          const CLHEP::Hep3Vector* direction,
                                                          bool crossedBoundary) {
  // The candidate stems from the latest ComputeStep, so no other ComputeStep may come between the
  // limiting step and this call.
  fExitNormalValid = crossedBoundary;
  fExitNormal = crossedBoundary ? fCandidateNormal : CLHEP::Hep3Vector();

  std::vector<Level> path;
  if (fWorld != nullptr) {
    Level world{fWorld, CLHEP::HepRotation(), fWorld->GetTranslation()};
    if (Contains(world, point, direction)) {
      path.push_back(world);
    }
  }
  // Descend while a daughter contains the point.
  while (!path.empty()) {
    const ZqLogicalVolume* logical = path.back().volume->GetLogicalVolume();
    bool entered = false;
    // The first daughter that contains the point wins. On a face shared by two daughters and
    // without a direction both would, so the order of AddDaughter decides.
    for (std::size_t i = 0; i < logical->GetNoDaughters() && !entered; ++i) {
      Level level = Enter(path.back(), logical->GetDaughter(i));
      if (Contains(level, point, direction)) {
        path.push_back(level);
        entered = true;
      }
    }
    if (!entered) {
      break;
    }
  }

  // The sizes are compared first, so std::equal never reads past the end of a shorter fPath.
  const bool same = path.size() == fPath.size() &&
                    std::equal(path.begin(), path.end(), fPath.begin(),
                               [](const Level& a, const Level& b) { return a.volume == b.volume; });
  if (!same) {
    fPath = std::move(path);
    if (fPath.empty()) {
      fTouchable = ZqTouchableHandle();
    } else {
      std::vector<const ZqVPhysicalVolume*> volumes;
      volumes.reserve(fPath.size());
      for (const Level& level : fPath) {
        volumes.push_back(level.volume);
      }
      fTouchable = ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(volumes));
    }
  }
  // Level adds the const; the world and the daughters came in through non-const pointers.
  return fPath.empty() ? nullptr : const_cast<ZqVPhysicalVolume*>(fPath.back().volume);
}

double ZqNavigator::ComputeStep(const CLHEP::Hep3Vector& point, const CLHEP::Hep3Vector& direction,
                                double proposedLength, double& safety) {
  if (fPath.empty()) {
    safety = 0.0;
    return ZqVSolid::kInfinity;
  }
  const Level& current = fPath.back();
  const ZqLogicalVolume* logical = current.volume->GetLogicalVolume();
  const CLHEP::Hep3Vector localPoint = ToLocal(current, point);
  const CLHEP::Hep3Vector localDirection = ToLocalDirection(current, direction);

  bool validNormal = false;
  CLHEP::Hep3Vector normal;
  double step =
      logical->GetSolid()->DistanceToOut(localPoint, localDirection, true, &validNormal, &normal);
  fCandidateNormal = ToGlobalDirection(current, normal);
  safety = logical->GetSolid()->DistanceToOut(localPoint);

  // The mother's exit is the starting value, and a daughter replaces it only when strictly nearer.
  // With the exit at 50 mm and daughters at 20 and 35 mm, step ends at 20.
  for (std::size_t i = 0; i < logical->GetNoDaughters(); ++i) {
    const Level daughter = Enter(current, logical->GetDaughter(i));
    const ZqVSolid* solid = daughter.volume->GetLogicalVolume()->GetSolid();
    const CLHEP::Hep3Vector p = ToLocal(daughter, point);
    safety = std::min(safety, solid->DistanceToIn(p));
    const CLHEP::Hep3Vector v = ToLocalDirection(daughter, direction);
    const double distance = solid->DistanceToIn(p, v);
    if (distance < step) {
      step = distance;
      // Entering the daughter: the crossed surface's normal out of the mother
      // side is the daughter's inward normal.
      fCandidateNormal = -ToGlobalDirection(daughter, solid->SurfaceNormal(p + distance * v));
    }
  }
  // A boundary beyond proposedLength is not reported, yet fCandidateNormal already holds its
  // normal; crossedBoundary must therefore be true only after a step that ended on the boundary.
  return step <= proposedLength ? step : ZqVSolid::kInfinity;
}

// The normal was fixed by the last locate, not by the last ComputeStep; valid may be null.
CLHEP::Hep3Vector ZqNavigator::GetGlobalExitNormal(const CLHEP::Hep3Vector&, bool* valid) const {
  if (valid != nullptr) {
    *valid = fExitNormalValid;
  }
  return fExitNormal;
}
