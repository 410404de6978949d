// Navigation in the stand-in geometry: finds the volume that contains a point
// and the distance to the next boundary along a straight line.
//
// The navigator keeps the volume last located (with its path from the world
// and the global-to-local transform of every level); ComputeStep and the exit
// normal refer to it. It therefore serves one thread: every thread tracks with
// its own (ZqTransportationManager), all over the one shared geometry.
#pragma once

#include "zqxrays/binding/geometry/TouchableHandle.hh"

#include <CLHEP/Vector/Rotation.h>
#include <CLHEP/Vector/ThreeVector.h>

#include <vector>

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

  ZqVPhysicalVolume* fWorld = nullptr;
  std::vector<Level> fPath; // world first; empty outside the world
  ZqTouchableHandle fTouchable;
  CLHEP::Hep3Vector fCandidateNormal; // global exit normal of the last ComputeStep boundary
  CLHEP::Hep3Vector fExitNormal;
  bool fExitNormalValid = false;
};
