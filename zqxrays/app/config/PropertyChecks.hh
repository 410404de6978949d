// What the optical processes and the photon transport can use of a
// material's properties and constants, checked in one place for the
// configuration reader and the Python module, with one set of messages: the
// keys each reads, the abscissa of each vector (photon energies in eV,
// deposited energies in MeV), the range of its energies and of its values.
//
// Optical photons carry 1.2 to 12 eV (wavelengths of 1000 to 100 nm); the
// energies of an optical property are refused outside 0.1 to 100 eV
// (ZqRunLimits), which
// catches a table given over wavelengths in nm (354 nm read as 354 eV would
// count its photons over a range a hundred times too wide).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A property or constant that cannot be used: where in it ("" for the whole,
// "energies_eV[3]", "values[2]") and why.
struct ZqPropertyProblem {
  std::string where;
  std::string message;
};

// The property vectors the processes read, each with the name of its
// abscissa ("energies_eV" or "energies_MeV").
const std::map<std::string, const char*>& ZqPropertyVectorKeys();
// The constant properties they read.
const std::set<std::string>& ZqConstantPropertyKeys();

// A property vector as given, its energies in the unit of its abscissa: a
// known key, as many values as energies (at least one, RINDEX two), finite
// energies rising strictly within their range, and values the process can
// use (an index above 0, an absorption or scattering length above 0, an
// efficiency or reflectivity from 0 to 1, a spectrum or yield of 0 or more). The first problem, or
// none.
std::optional<ZqPropertyProblem> ZqCheckPropertyVector(const std::string& key,
                                                       const std::vector<double>& energies,
                                                       const std::vector<double>& values);
// A constant property: a known key and a finite value of 0 or more.
std::optional<ZqPropertyProblem> ZqCheckConstantProperty(const std::string& key, double value);

// The library's fast share of a Scintillation process from the configured
// `fast_yield_share`: none takes the material's YIELDRATIO, and 0 to 1 is the
// share itself (the process reads exactly 1 as "take YIELDRATIO" and any
// share above 1 as all photons fast, so a share of 1 is passed above 1).
double ZqFastYieldShareSetting(const std::optional<double>& configured);
