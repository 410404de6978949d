// The volume of an emission benchmark's step: in a run every step carries the
// touchable of the volume it is made in, and each photon track of the step a
// handle to it, so the benchmarks' steps carry one too.
#pragma once

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHandle.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"

#include <memory>
#include <vector>

struct ZqBenchmarkVolume {
  explicit ZqBenchmarkVolume(const ZqMaterial* material)
      : logical(nullptr, material, "benchmark volume"),
        placement(nullptr, CLHEP::Hep3Vector(), &logical, "benchmark volume", nullptr),
        touchable(std::make_shared<ZqTouchableHistory>(
            std::vector<const ZqVPhysicalVolume*>{&placement})) {}

  ZqLogicalVolume logical;
  ZqPVPlacement placement;
  ZqTouchableHandle touchable;
};
