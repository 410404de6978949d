// The units of the library's interfaces, for programs that use it: CLHEP's
// system of units and physical constants, which the library computes in (MeV,
// mm, ns and the positron charge are 1; 1 tesla = 0.001). A quantity is
// written as a number times its unit (2.0 * eV, 1.5 * tesla) and read in a
// unit by dividing by it (energy / keV). `using namespace ZqUnits;` brings
// them all, or name one: ZqUnits::eV.
#pragma once

#include <CLHEP/Units/PhysicalConstants.h>
#include <CLHEP/Units/SystemOfUnits.h>

namespace ZqUnits {
using namespace CLHEP;
} // namespace ZqUnits
