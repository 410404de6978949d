/*
 * Serves one shared tolerance object, built on the first call.
 */
#include "zqxrays/binding/geometry/GeometryTolerance.hh"

ZqGeometryTolerance* ZqGeometryTolerance::GetInstance() {
  static ZqGeometryTolerance instance;
  return &instance;
}
