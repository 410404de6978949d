// Builds the layered set-ups of the stand-in host and owns what it creates
// (solids, logical and physical volumes, regions), releasing it on
// destruction.
//
// The world is a box of a material centred on the origin. Layers are boxes
// stacked along +z, each starting where the previous one ended (the first at
// the z given to the constructor), centred on the z axis. Single boxes and
// tubes can be placed anywhere in the world or in another volume.
// Built on one thread before a run; its geometry is then only read, by the
// navigators of every thread.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/Rotation.h>
#include <CLHEP/Vector/ThreeVector.h>

#include <memory>
#include <vector>

class ZqLogicalVolume;
class ZqMaterial;
class ZqRegion;
class ZqVPhysicalVolume;
class ZqVSolid;

class ZqLayeredDetector {
public:
  // World half-lengths in mm; layers start at firstLayerZ (mm).
  ZqLayeredDetector(const ZqMaterial* worldMaterial, double halfX, double halfY, double halfZ,
                    double firstLayerZ = 0.0);
  ~ZqLayeredDetector();
  ZqLayeredDetector(const ZqLayeredDetector&) = delete;
  ZqLayeredDetector& operator=(const ZqLayeredDetector&) = delete;

  ZqVPhysicalVolume* GetWorldVolume() const { return fWorld; }
  ZqLogicalVolume* GetWorldLogical() const { return fWorldLogical; }

  // A region owned by the builder, to attach to layers.
  ZqRegion* CreateRegion(const ZqString& name);
  // The next layer along z: thickness and transverse half-lengths in mm.
  ZqLogicalVolume* AddLayer(const ZqString& name, const ZqMaterial* material, double thickness,
                            double halfX, double halfY, const ZqRegion* region = nullptr);
  // z (mm) where the next layer would start.
  double GetNextLayerZ() const { return fNextZ; }

  // The placement of a logical volume made here (null if none).
  ZqVPhysicalVolume* GetPhysicalVolume(const ZqLogicalVolume* logical) const;

  // Gives up ownership of a logical volume made here, for an owner that
  // deletes it (an XTR process and its radiator envelope). Its solid and
  // placement stay with the builder.
  void ReleaseLogicalVolume(ZqLogicalVolume* logical);

private:
  ZqLogicalVolume* Place(std::unique_ptr<ZqVSolid> solid, const ZqMaterial* material,
                         const CLHEP::Hep3Vector& position, const CLHEP::HepRotation* rotation,
                         ZqLogicalVolume* mother);

  std::vector<std::unique_ptr<ZqVSolid>> fSolids;
  std::vector<std::unique_ptr<ZqLogicalVolume>> fLogicals;
  std::vector<std::unique_ptr<ZqVPhysicalVolume>> fPhysicals;
  std::vector<std::unique_ptr<ZqRegion>> fRegions;
  ZqLogicalVolume* fWorldLogical = nullptr;
  ZqVPhysicalVolume* fWorld = nullptr;
  double fNextZ;
};
