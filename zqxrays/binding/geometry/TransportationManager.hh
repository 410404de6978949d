// The one tracking navigator, the global (world) field manager and the field
// propagator of the stand-in host.
#pragma once

#include "zqxrays/binding/geometry/FieldManager.hh"
#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/binding/geometry/PropagatorInField.hh"

class ZqTransportationManager {
public:
  static ZqTransportationManager* GetTransportationManager();

  ZqNavigator* GetNavigatorForTracking() { return &fNavigator; }
  // The global field manager: no field until one is set.
  ZqFieldManager* GetFieldManager() { return &fFieldManager; }
  // Sets the field of the world (null: no field). Not owned.
  void SetWorldField(const ZqMagneticField* field) { fFieldManager.SetDetectorField(field); }
  ZqPropagatorInField* GetPropagatorInField() { return &fPropagator; }

private:
  ZqTransportationManager() : fPropagator(&fFieldManager) {}

  ZqNavigator fNavigator;
  ZqFieldManager fFieldManager;
  ZqPropagatorInField fPropagator;
};
