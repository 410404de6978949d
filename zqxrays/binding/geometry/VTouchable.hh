// A volume as reached through the geometry tree: depth 0 is the volume itself,
// depth 1 its mother, and so on up to the world. Translation and rotation give
// the transform from the global frame into the volume's frame at that depth:
// local = (*GetRotation(depth)) * (global - GetTranslation(depth)), the rotation
// being null when it is the identity.
#pragma once

#include <CLHEP/Vector/Rotation.h>
#include <CLHEP/Vector/ThreeVector.h>

class ZqVPhysicalVolume;

class ZqVTouchable {
public:
  virtual ~ZqVTouchable() = default;
  virtual const ZqVPhysicalVolume* GetVolume(int depth = 0) const = 0;
  virtual const CLHEP::Hep3Vector& GetTranslation(int depth = 0) const = 0;
  virtual const CLHEP::HepRotation* GetRotation(int depth = 0) const = 0;
  // Number of levels above depth 0 (0 for the world itself).
  virtual int GetHistoryDepth() const = 0;
};
