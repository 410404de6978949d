// What a built set-up shows of itself to the rooms below the one that builds
// it: the world and the layers' volumes, and the processes in configuration
// order. The gun's path and the default histogram axes read the set-up through
// it, so that they need not know how it is built.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ZqLogicalVolume;
class ZqVPhysicalVolume;
class ZqVProcess;

class ZqSetUpView {
public:
  virtual ~ZqSetUpView() = default;

  // The world volume, whose tree holds every volume of the set-up.
  virtual const ZqVPhysicalVolume& GetWorldVolume() const = 0;
  // The volume of a layer by its configuration name (an XTR radiator's
  // envelope included), or null.
  virtual const ZqLogicalVolume* GetLayerVolume(const std::string& name) const = 0;
  // The processes in configuration order.
  virtual const std::vector<std::unique_ptr<ZqVProcess>>& GetProcesses() const = 0;
};
