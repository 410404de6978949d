// A placement of a logical volume inside its mother: the daughter's frame is
// the mother's frame translated by GetTranslation() and rotated by
// GetRotation() (the rotation of the daughter's axes; a mother-frame point p
// has daughter-frame coordinates GetRotation()->inverse() * (p - translation)).
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/Rotation.h>
#include <CLHEP/Vector/ThreeVector.h>

class ZqLogicalVolume;

class ZqVPhysicalVolume {
public:
  // The rotation may be null (no rotation); it is copied.
  ZqVPhysicalVolume(const CLHEP::HepRotation* rotation, const CLHEP::Hep3Vector& translation,
                    ZqLogicalVolume* logical, const ZqString& name, ZqLogicalVolume* mother);
  virtual ~ZqVPhysicalVolume() = default;
  ZqVPhysicalVolume(const ZqVPhysicalVolume&) = delete;
  ZqVPhysicalVolume& operator=(const ZqVPhysicalVolume&) = delete;

  const ZqString& GetName() const { return fName; }
  ZqLogicalVolume* GetLogicalVolume() const { return fLogical; }
  const CLHEP::Hep3Vector& GetTranslation() const { return fTranslation; }
  // Null when the placement is not rotated.
  const CLHEP::HepRotation* GetRotation() const { return fHasRotation ? &fRotation : nullptr; }

private:
  ZqString fName;
  ZqLogicalVolume* fLogical;
  ZqLogicalVolume* fMother;
  CLHEP::Hep3Vector fTranslation;
  CLHEP::HepRotation fRotation;
  bool fHasRotation;
};
