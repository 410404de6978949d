// Navigation in the stand-in geometry: finds the volume that contains a point
// and the distance to the next boundary along a straight line.
//
// The navigator keeps the volume last located (with its path from the world
// and the global-to-local transform of every level); ComputeStep and the exit
// normal refer to it. It therefore serves one thread: every thread tracks with
// its own (ZqTransportationManager), all over the one shared geometry.
//
// The daughters of a volume placed without rotation, as the layers of a stack
// are, are found by binary search over their extents along the mother's z
// axis (an index each navigator builds for itself when it first meets the
// volume, and again when its daughters change): a step costs O(log n) for n
// layers, not O(n), and finds the same volume, boundary and safety as a look
// at every daughter would.
#pragma once

#include "zqxrays/binding/geometry/TouchableHandle.hh"

#include <CLHEP/Vector/Rotation.h>
#include <CLHEP/Vector/ThreeVector.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

class ZqLogicalVolume;
class ZqVPhysicalVolume;

class ZqNavigator {
public:
  void SetWorldVolume(ZqVPhysicalVolume* world);
  ZqVPhysicalVolume* GetWorldVolume() const { return fWorld; }

  // The deepest volume containing the global point, or null outside the world.
  // On a surface the direction (when given) decides: the volume it points
  // into. Pass crossedBoundary = true when the point is the end of a step that
  // ComputeStep limited: the surface found there becomes the exit normal.
  ZqVPhysicalVolume* LocateGlobalPointAndSetup(const CLHEP::Hep3Vector& point,
                                               const CLHEP::Hep3Vector* direction = nullptr,
                                               bool crossedBoundary = false);
  // Touchable of the volume last located (an empty handle outside the world).
  // The same handle is returned while the located volume does not change.
  ZqTouchableHandle CreateTouchableHistoryHandle() const { return fTouchable; }

  // Distance along the unit direction from the point (inside the volume last
  // located) to the next boundary of that volume or of one of its daughters;
  // kInfinity when there is none within proposedLength. safety receives an
  // isotropic lower bound of the distance to any boundary.
  double ComputeStep(const CLHEP::Hep3Vector& point, const CLHEP::Hep3Vector& direction,
                     double proposedLength, double& safety);

  // Unit normal (global frame) of the surface crossed by the last step,
  // pointing out of the volume that was left (along the motion). *valid is
  // false, and the vector zero, when the last step did not end on a boundary.
  CLHEP::Hep3Vector GetGlobalExitNormal(const CLHEP::Hep3Vector& point, bool* valid) const;

private:
  struct Level {
    const ZqVPhysicalVolume* volume;
    CLHEP::HepRotation toLocal;    // global-to-local rotation
    CLHEP::Hep3Vector translation; // global position of the volume's origin
  };
  static Level Enter(const Level& mother, const ZqVPhysicalVolume* daughter);
  static CLHEP::Hep3Vector ToLocal(const Level& level, const CLHEP::Hep3Vector& global);
  static CLHEP::Hep3Vector ToLocalDirection(const Level& level, const CLHEP::Hep3Vector& global);
  static CLHEP::Hep3Vector ToGlobalDirection(const Level& level, const CLHEP::Hep3Vector& local);
  static bool Contains(const Level& level, const CLHEP::Hep3Vector& point,
                       const CLHEP::Hep3Vector* direction);

  // The daughters of a volume in the order of their extents along its z
  // axis: the lower ends rise, and so do the upper ones (disjoint or touching
  // layers; any overlap that keeps both orders). Empty (and unused) when a
  // daughter is rotated or the extents cannot be put in such an order.
  struct DaughtersAlongZ {
    std::size_t daughters = 0; // of the volume when the index was built
    std::vector<std::size_t> order;
    std::vector<double> low, high; // z extents in the mother's frame, in that order
  };
  const DaughtersAlongZ* AlongZ(const ZqLogicalVolume* logical);
  // The first position in the order whose daughter's extent reaches z.
  static std::size_t FirstReaching(const DaughtersAlongZ& index, double z);

  ZqVPhysicalVolume* fWorld = nullptr;
  std::vector<Level> fPath; // world first; empty outside the world
  ZqTouchableHandle fTouchable;
  CLHEP::Hep3Vector fCandidateNormal; // global exit normal of the last ComputeStep boundary
  CLHEP::Hep3Vector fExitNormal;
  bool fExitNormalValid = false;
  std::unordered_map<const ZqLogicalVolume*, DaughtersAlongZ> fAlongZ;
};
