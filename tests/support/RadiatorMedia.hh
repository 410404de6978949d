// The media of the radiator tests and benchmarks: polypropylene foils, dry
// air, Kapton straw walls and xenon at 1 atm and room temperature.
#pragma once

#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Units/SystemOfUnits.h>

inline const ZqMaterial* Foil() {
  return ZqMaterial::BuildNist("Polypropylene");
}
inline const ZqMaterial* Air() {
  return ZqMaterial::BuildNist("Air, Dry (near sea level)");
}
inline const ZqMaterial* Kapton() {
  return ZqMaterial::BuildNist("Kapton Polyimide Film");
}
inline const ZqMaterial* Xenon() {
  static const ZqMaterial* xenon = ZqMaterial::BuildElementary(
      "RadiatorXenon", "Xe", 5.485e-3 * CLHEP::g / CLHEP::cm3, kStateGas);
  return xenon;
}
