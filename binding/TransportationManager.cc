/*
 * Hands out one shared transportation manager, built on first use.
 */
#include "binding/TransportationManager.hh"

ZqTransportationManager* ZqTransportationManager::GetTransportationManager() {
  static ZqTransportationManager instance;
  return &instance;
}
