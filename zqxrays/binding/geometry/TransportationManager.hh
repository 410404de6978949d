// The tracking navigator, the global (world) field manager and the field
// propagator of the stand-in host, one set per thread: each thread that tracks
// particles gets its own on its first request (they keep the state of its
// navigation), and sets its world volume and world field itself. Processes
// that keep a pointer to the propagator take it on the thread they run on.
#pragma once

#include "zqxrays/binding/geometry/FieldManager.hh"
#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/binding/geometry/PropagatorInField.hh"

class ZqTransportationManager {
public:
  // The calling thread's.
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
