#include "zqxrays/host/LayeredDetector.hh"

#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/Region.hh"

#include <algorithm>

ZqLayeredDetector::ZqLayeredDetector(const ZqMaterial* worldMaterial, double halfX, double halfY,
                                     double halfZ, double firstLayerZ)
    : fNextZ(firstLayerZ) {
  fSolids.push_back(std::make_unique<ZqBox>("World", halfX, halfY, halfZ));
  fLogicals.push_back(
      std::make_unique<ZqLogicalVolume>(fSolids.back().get(), worldMaterial, "World"));
  // Must be set before Place is first used, which takes it as the mother when none is given.
  fWorldLogical = fLogicals.back().get();
  fPhysicals.push_back(std::make_unique<ZqPVPlacement>(nullptr, CLHEP::Hep3Vector(), fWorldLogical,
                                                       "World", nullptr));
  fWorld = fPhysicals.back().get();
}

// Defined here because the header only declares the volume types, and unique_ptr needs them
// complete to delete. Members go in reverse order of declaration: placements before logical
// volumes, and those before their solids.
ZqLayeredDetector::~ZqLayeredDetector() = default;

ZqRegion* ZqLayeredDetector::CreateRegion(const ZqString& name) {
  fRegions.push_back(std::make_unique<ZqRegion>(name));
  return fRegions.back().get();
}

ZqLogicalVolume* ZqLayeredDetector::Place(std::unique_ptr<ZqVSolid> solid,
                                          const ZqMaterial* material,
                                          const CLHEP::Hep3Vector& position,
                                          const CLHEP::HepRotation* rotation,
                                          ZqLogicalVolume* mother) {
  // Copied before the solid is moved into fSolids; after the move `solid` is null.
  const ZqString name = solid->GetName();
  fSolids.push_back(std::move(solid));
  fLogicals.push_back(std::make_unique<ZqLogicalVolume>(fSolids.back().get(), material, name));
  ZqLogicalVolume* logical = fLogicals.back().get();
  fPhysicals.push_back(std::make_unique<ZqPVPlacement>(rotation, position, logical, name,
                                                       mother ? mother : fWorldLogical));
  return logical;
}

// Half the thickness goes to each side of the centre. With fNextZ at 10 and a thickness of 4, the
// box is centred at 12 with half-length 2, and the next layer starts at 14.
ZqLogicalVolume* ZqLayeredDetector::AddLayer(const ZqString& name, const ZqMaterial* material,
                                             double thickness, double halfX, double halfY,
                                             const ZqRegion* region) {
  const CLHEP::Hep3Vector centre(0.0, 0.0, fNextZ + 0.5 * thickness);
  fNextZ += thickness;
  ZqLogicalVolume* logical = Place(std::make_unique<ZqBox>(name, halfX, halfY, 0.5 * thickness),
                                   material, centre, nullptr, nullptr);
  logical->SetRegion(region);
  return logical;
}

// Compares addresses in order of creation and returns the first match, so the world's logical
// volume gives the world itself.
ZqVPhysicalVolume* ZqLayeredDetector::GetPhysicalVolume(const ZqLogicalVolume* logical) const {
  for (const auto& physical : fPhysicals) {
    if (physical->GetLogicalVolume() == logical) {
      return physical.get();
    }
  }
  return nullptr;
}

// A pointer that is not in fLogicals, such as one already released, changes nothing.
void ZqLayeredDetector::ReleaseLogicalVolume(ZqLogicalVolume* logical) {
  const auto it = std::find_if(fLogicals.begin(), fLogicals.end(),
                               [logical](const auto& owned) { return owned.get() == logical; });
  if (it != fLogicals.end()) {
    (void)it->release();
    // The entry is empty by now, so erasing it deletes no volume; without the release above it
    // would.
    fLogicals.erase(it);
  }
}
