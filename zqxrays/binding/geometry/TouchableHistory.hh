// The touchable of the stand-in geometry: the chain of placements from the world
// down to a volume, with the global-to-local transform of every level.
#pragma once

#include "zqxrays/binding/geometry/VTouchable.hh"

#include <vector>

class ZqTouchableHistory : public ZqVTouchable {
public:
  // Placements from the world (first) down to the volume (last). A depth
  // beyond the history gives no volume, no translation and no rotation.
  explicit ZqTouchableHistory(const std::vector<const ZqVPhysicalVolume*>& path);

  const ZqVPhysicalVolume* GetVolume(int depth = 0) const override;
  const CLHEP::Hep3Vector& GetTranslation(int depth = 0) const override;
  const CLHEP::HepRotation* GetRotation(int depth = 0) const override;
  int GetHistoryDepth() const override { return static_cast<int>(fLevels.size()) - 1; }

private:
  struct Level {
    const ZqVPhysicalVolume* volume;
    CLHEP::Hep3Vector translation; // global position of the volume's origin
    CLHEP::HepRotation rotation;   // global-to-local rotation
    bool rotated;
  };
  const Level& At(int depth) const;
  std::vector<Level> fLevels; // the world first
};
