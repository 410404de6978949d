// The physical constants and units of the whole project, in internal units
// (MeV, mm, ns, positron charge; 1 tesla = 0.001). Every file takes them from
// here, so that one set of values is used throughout: the values CLHEP 2.1
// carries (PhysicalConstants.h, mostly CODATA 2006), which are also the
// values the processes' formulas are written with (speed of light, hbar c,
// electron and proton masses). They are written out, rather than read from
// CLHEP, so that they can be used in constant expressions;
// PhysicalConstantsTest checks each against CLHEP and against its definition.
#pragma once

namespace ZqPhysicalConstants {

// Mathematics.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 2.0 * kPi;

// Speed of light in vacuum, mm/ns: exact (definition of the metre).
inline constexpr double kSpeedOfLight = 299.792458;
// Reduced Planck constant times c, MeV mm: CODATA 2006 (CLHEP hbarc).
inline constexpr double kHbarc = 1.973269631254185e-10;
// Reduced Planck constant, MeV ns: hbar c / c (CLHEP hbar_Planck).
inline constexpr double kHbar = 6.582118991312934e-13;
// Fine-structure constant, dimensionless, about 1 / 137.036: e^2 / (4 pi
// epsilon0 hbar c) from CODATA 2006 e and h (CLHEP fine_structure_const).
inline constexpr double kFineStructure = 0.007297352536796449;
// Rest energies, MeV: electron and proton CODATA 2006 (CLHEP electron_mass_c2,
// proton_mass_c2), neutron CODATA 2002 (CLHEP neutron_mass_c2). The proton mass
// also defines the Lorentz-factor grid of the X-ray processes
// (proton-equivalent kinetic energies).
inline constexpr double kElectronMass = 0.51099891;
inline constexpr double kProtonMass = 938.272013;
inline constexpr double kNeutronMass = 939.56536;
// Classical electron radius, mm: alpha hbar c / (m_e c^2) (CLHEP
// classic_electr_radius).
inline constexpr double kElectronRadius = 2.8179402866859583e-12;
// Avogadro constant, per mole: CODATA 2006 (CLHEP Avogadro; CLHEP::mole = 1).
inline constexpr double kAvogadro = 6.02214179e23;
// 4 pi r_e (hbar c)^2, MeV^2 mm^3: times an electron density (per mm^3) it is
// the squared plasma energy of a medium.
inline constexpr double kPlasmaCof = 1.3788420335043557e-30;

// Units, in internal units, as CLHEP's SystemOfUnits.h gives them: divide by
// one to express a quantity in it, multiply to read one in. Other units (such
// as CLHEP::g / CLHEP::cm3) are taken from SystemOfUnits.h directly.
inline constexpr double kElectronVolt = 1.0e-6; // MeV
inline constexpr double kKeV = 1.0e-3;          // MeV
inline constexpr double kTesla = 1.0e-3;        // internal field unit
inline constexpr double kMetre = 1000.0;        // mm

} // namespace ZqPhysicalConstants
