// The surfaces of a layered set-up: which face of which layer (a logical
// volume) has which finish. A layer's front face is the one towards -z (where
// a beam along +z enters it), its back face the one towards +z. Filled during
// set-up, then only read.
#pragma once

#include "zqxrays/host/transport/OpticalSurface.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <map>
#include <utility>

class ZqLogicalVolume;

class ZqOpticalSurfaces {
public:
  enum class Face { kFront, kBack };

  void Add(const ZqLogicalVolume* layer, Face face, const ZqOpticalSurface& surface);
  bool Empty() const { return fSurfaces.empty(); }

  // The surface met by a photon that crosses from the volume `from` into
  // `to` (either may be null: the world's outside, or no layer) through a
  // boundary of unit normal `normal` pointing along its motion: the back face
  // of `from` or the front face of `to` for a normal along +z, the other
  // faces for one along -z; null for none (and for the sides of a layer).
  const ZqOpticalSurface* Find(const ZqLogicalVolume* from, const ZqLogicalVolume* to,
                               const CLHEP::Hep3Vector& normal) const;

private:
  const ZqOpticalSurface* At(const ZqLogicalVolume* layer, Face face) const;

  std::map<std::pair<const ZqLogicalVolume*, Face>, ZqOpticalSurface> fSurfaces;
};
