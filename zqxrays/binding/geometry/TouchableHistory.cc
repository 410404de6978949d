#include "zqxrays/binding/geometry/TouchableHistory.hh"

#include "zqxrays/binding/geometry/VPhysicalVolume.hh"

ZqTouchableHistory::ZqTouchableHistory(const std::vector<const ZqVPhysicalVolume*>& path) {
  CLHEP::Hep3Vector translation;
  CLHEP::HepRotation toLocal; // global-to-local of the current level
  bool rotated = false;
  for (const ZqVPhysicalVolume* volume : path) {
    // The placement is given in the mother's frame: its origin in global
    // coordinates is T_mother + R_mother^-1 t, its axes rotated by r.
    translation += toLocal.inverse() * volume->GetTranslation();
    if (const CLHEP::HepRotation* r = volume->GetRotation()) {
      toLocal = r->inverse() * toLocal;
      rotated = true;
    }
    fLevels.push_back({volume, translation, toLocal, rotated});
  }
}

const ZqTouchableHistory::Level& ZqTouchableHistory::At(int depth) const {
  // Beyond the history (an empty one, a negative depth or one above the
  // world): no volume, at the origin, unrotated.
  static const Level kNone{nullptr, CLHEP::Hep3Vector(), CLHEP::HepRotation(), false};
  if (depth < 0 || static_cast<std::size_t>(depth) >= fLevels.size()) {
    return kNone;
  }
  return fLevels[fLevels.size() - 1 - static_cast<std::size_t>(depth)];
}

const ZqVPhysicalVolume* ZqTouchableHistory::GetVolume(int depth) const {
  return At(depth).volume;
}

const CLHEP::Hep3Vector& ZqTouchableHistory::GetTranslation(int depth) const {
  return At(depth).translation;
}

const CLHEP::HepRotation* ZqTouchableHistory::GetRotation(int depth) const {
  const Level& level = At(depth);
  return level.rotated ? &level.rotation : nullptr;
}
