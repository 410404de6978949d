// Published mean excitation energies I of the compounds of xraylib's NIST list,
// by their names there. The values are those of the NIST ESTAR, PSTAR and ASTAR
// databases (M. J. Berger, J. S. Coursey, M. A. Zucker, J. Chang, NIST Standard
// Reference Database 124), listed as "Mean Excitation Energy" in the
// composition table of each material; they come from ICRU Report 37 (1984),
// Stopping Powers for Electrons and Positrons, chapter 5, and are derived from
// measured stopping powers and oscillator strengths where the Bragg sum of the
// elements misses the binding of the compound (BGO: 534.1 eV against 483 eV).
#pragma once

#include "zqxrays/binding/support/Types.hh"

// I (MeV) of a NIST compound by its name in xraylib's list ("Water, Liquid"),
// 0 for a name that is not there.
double ZqNistMeanExcitationEnergy(const ZqString& nistName);
