// Finds the field that acts in a volume: the field manager of the volume's
// logical volume if it has one, else the global (world) field manager.
#pragma once

class ZqFieldManager;
class ZqVPhysicalVolume;

class ZqPropagatorInField {
public:
  explicit ZqPropagatorInField(ZqFieldManager* globalManager) : fGlobalManager(globalManager) {}

  // The field manager in force in the volume (null volume: the global one);
  // null when there is none.
  ZqFieldManager* FindAndSetFieldManager(const ZqVPhysicalVolume* volume);

private:
  ZqFieldManager* fGlobalManager;
  ZqFieldManager* fCurrentManager = nullptr;
};
