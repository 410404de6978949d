#include "zqxrays/host/transport/OpticalSurfaces.hh"

#include <cmath>

namespace {

// A face of a layer has a normal along z; a side has none.
constexpr double kFaceNormalZ = 0.5;

} // namespace

void ZqOpticalSurfaces::Add(const ZqLogicalVolume* layer, Face face,
                            const ZqOpticalSurface& surface) {
  fSurfaces[{layer, face}] = surface;
}

const ZqOpticalSurface* ZqOpticalSurfaces::At(const ZqLogicalVolume* layer, Face face) const {
  if (layer == nullptr) {
    return nullptr;
  }
  const auto it = fSurfaces.find({layer, face});
  return it != fSurfaces.end() ? &it->second : nullptr;
}

const ZqOpticalSurface* ZqOpticalSurfaces::Find(const ZqLogicalVolume* from,
                                                const ZqLogicalVolume* to,
                                                const CLHEP::Hep3Vector& normal) const {
  if (fSurfaces.empty() || std::abs(normal.z()) < kFaceNormalZ) {
    return nullptr;
  }
  const bool forward = normal.z() > 0.0;
  const ZqOpticalSurface* left = At(from, forward ? Face::kBack : Face::kFront);
  return left != nullptr ? left : At(to, forward ? Face::kFront : Face::kBack);
}
