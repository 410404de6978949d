/*
 * Hands out one shared tolerance object, built on first use.
 */
#include "binding/GeometryTolerance.hh"

ZqGeometryTolerance* ZqGeometryTolerance::GetInstance() {
  static ZqGeometryTolerance instance;
  return &instance;
}
