/*
 * Keeps one manager per thread, destroyed when that thread exits.
 */
#include "zqxrays/binding/geometry/TransportationManager.hh"

ZqTransportationManager* ZqTransportationManager::GetTransportationManager() {
  thread_local ZqTransportationManager instance;
  return &instance;
}
