/*
 * Stores the placement's data and registers it with its mother.
 */
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"

ZqVPhysicalVolume::ZqVPhysicalVolume(const CLHEP::HepRotation* rotation,
                                     const CLHEP::Hep3Vector& translation, ZqLogicalVolume* logical,
                                     const ZqString& name, ZqLogicalVolume* mother)
    : fName(name), fLogical(logical), fMother(mother), fTranslation(translation),
      fRotation(rotation ? *rotation : CLHEP::HepRotation()), fHasRotation(rotation != nullptr) {
  // Runs after the members are initialised, so the mother is handed a placement whose base data is
  // complete. Without a mother there is nothing to register with.
  if (mother != nullptr) {
    mother->AddDaughter(this);
  }
}
