#include "zqxrays/binding/geometry/Navigator.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/geometry/VSolid.hh"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Beyond the surface tolerance and the rounding of the frames' coordinates: a
// daughter whose extent ends further than this from a point holds no part of
// it, and its boundary is at least that far along z.
constexpr double kMargin = 1.0e-6; // mm
// Fewer daughters are looked at one by one.
constexpr std::size_t kIndexedFrom = 8;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

} // namespace

const ZqNavigator::DaughtersAlongZ* ZqNavigator::AlongZ(const ZqLogicalVolume* logical) {
  const std::size_t n = logical->GetNoDaughters();
  if (n < kIndexedFrom) {
    return nullptr;
  }
  DaughtersAlongZ& index = fAlongZ[logical];
  if (index.daughters != n) {
    index = DaughtersAlongZ{n, {}, {}, {}};
    std::vector<double> low(n), high(n);
    for (std::size_t i = 0; i < n; ++i) {
      const ZqVPhysicalVolume* daughter = logical->GetDaughter(i);
      if (daughter->GetRotation() != nullptr) {
        return nullptr;
      }
      const double z = daughter->GetTranslation().z();
      const double half = daughter->GetLogicalVolume()->GetSolid()->GetZHalfExtent();
      low[i] = z - half;
      high[i] = z + half;
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return low[a] != low[b] ? low[a] < low[b] : high[a] < high[b];
    });
    for (std::size_t k = 1; k < n; ++k) {
      if (high[order[k]] < high[order[k - 1]]) {
        return nullptr; // one extent inside another: no order of both ends
      }
    }
    for (const std::size_t i : order) {
      index.low.push_back(low[i]);
      index.high.push_back(high[i]);
    }
    index.order = std::move(order);
  }
  return index.order.empty() ? nullptr : &index;
}

std::size_t ZqNavigator::FirstReaching(const DaughtersAlongZ& index, double z) {
  return static_cast<std::size_t>(
      std::partition_point(index.high.begin(), index.high.end(),
                           [z](double high) { return high + kMargin < z; }) -
      index.high.begin());
}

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
  fExitNormalValid = crossedBoundary;
  fExitNormal = crossedBoundary ? fCandidateNormal : CLHEP::Hep3Vector();

  std::vector<Level> path;
  if (fWorld != nullptr) {
    Level world{fWorld, CLHEP::HepRotation(), fWorld->GetTranslation()};
    if (Contains(world, point, direction)) {
      path.push_back(world);
    }
  }
  // Descend while a daughter contains the point: the first one that does.
  while (!path.empty()) {
    const Level mother = path.back();
    const ZqLogicalVolume* logical = mother.volume->GetLogicalVolume();
    std::size_t entered = kNone;
    if (const DaughtersAlongZ* index = AlongZ(logical)) {
      // Those whose extent holds the point's z, the first of them by number.
      const double z = ToLocal(mother, point).z();
      for (std::size_t k = FirstReaching(*index, z);
           k < index->order.size() && index->low[k] - kMargin <= z; ++k) {
        const std::size_t i = index->order[k];
        if (i < entered && Contains(Enter(mother, logical->GetDaughter(i)), point, direction)) {
          entered = i;
        }
      }
    } else {
      for (std::size_t i = 0; i < logical->GetNoDaughters() && entered == kNone; ++i) {
        if (Contains(Enter(mother, logical->GetDaughter(i)), point, direction)) {
          entered = i;
        }
      }
    }
    if (entered == kNone) {
      break;
    }
    path.push_back(Enter(mother, logical->GetDaughter(entered)));
  }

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

  // The daughter whose boundary comes first (the first by number of equals),
  // unless the volume's own comes as soon.
  std::size_t winner = kNone;
  const auto hit = [&](std::size_t i) {
    const Level daughter = Enter(current, logical->GetDaughter(i));
    const double distance = daughter.volume->GetLogicalVolume()->GetSolid()->DistanceToIn(
        ToLocal(daughter, point), ToLocalDirection(daughter, direction));
    if (distance < step || (distance == step && winner != kNone && i < winner)) {
      step = distance;
      winner = i;
    }
  };
  const auto near = [&](std::size_t i) {
    const Level daughter = Enter(current, logical->GetDaughter(i));
    safety = std::min(safety, daughter.volume->GetLogicalVolume()->GetSolid()->DistanceToIn(
                                  ToLocal(daughter, point)));
  };
  if (const DaughtersAlongZ* index = AlongZ(logical)) {
    // Along z only the daughters ahead can be met, and none beyond the
    // nearest boundary found; no daughter further in z than the safety found
    // is nearer.
    const std::size_t n = index->order.size();
    const double z = localPoint.z();
    const double vz = localDirection.z();
    const std::size_t first = FirstReaching(*index, z);
    if (vz > 0.0) {
      for (std::size_t k = first; k < n && (index->low[k] - kMargin - z) / vz <= step; ++k) {
        hit(index->order[k]);
      }
    } else if (vz < 0.0) {
      std::size_t k = first;
      while (k < n && index->low[k] - kMargin <= z) {
        ++k;
      }
      for (; k > 0 && (z - index->high[k - 1] - kMargin) / -vz <= step; --k) {
        hit(index->order[k - 1]);
      }
    } else {
      for (std::size_t k = first; k < n && index->low[k] - kMargin <= z; ++k) {
        hit(index->order[k]);
      }
    }
    for (std::size_t k = first; k < n && index->low[k] - z - kMargin < safety; ++k) {
      near(index->order[k]);
    }
    for (std::size_t k = first; k > 0 && z - index->high[k - 1] - kMargin < safety; --k) {
      near(index->order[k - 1]);
    }
  } else {
    for (std::size_t i = 0; i < logical->GetNoDaughters(); ++i) {
      near(i);
      hit(i);
    }
  }
  if (winner != kNone) {
    // Entering the daughter: the crossed surface's normal out of the mother
    // side is the daughter's inward normal.
    const Level daughter = Enter(current, logical->GetDaughter(winner));
    const CLHEP::Hep3Vector p = ToLocal(daughter, point);
    const CLHEP::Hep3Vector v = ToLocalDirection(daughter, direction);
    fCandidateNormal = -ToGlobalDirection(
        daughter, daughter.volume->GetLogicalVolume()->GetSolid()->SurfaceNormal(p + step * v));
  }
  return step <= proposedLength ? step : ZqVSolid::kInfinity;
}

// The normal was fixed by the last locate, not by the last ComputeStep; valid may be null.
CLHEP::Hep3Vector ZqNavigator::GetGlobalExitNormal(const CLHEP::Hep3Vector&, bool* valid) const {
  if (valid != nullptr) {
    *valid = fExitNormalValid;
  }
  return fExitNormal;
}
