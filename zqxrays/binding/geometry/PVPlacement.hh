// A single positioned placement of a logical volume in its mother (or the world,
// with no mother).
#pragma once

#include "zqxrays/binding/geometry/VPhysicalVolume.hh"

class ZqPVPlacement : public ZqVPhysicalVolume {
public:
  using ZqVPhysicalVolume::ZqVPhysicalVolume;
};
