#include "zqxrays/binding/geometry/TransportationManager.hh"

ZqTransportationManager* ZqTransportationManager::GetTransportationManager() {
  static ZqTransportationManager instance;
  return &instance;
}
