/*
 * Prints a value scaled to a readable unit. The category selects a table of units, the value's
 * magnitude selects an entry, and the value divided by that entry's size is written with its
 * symbol. An unknown category prints the raw value with a note instead.
 */
#include "zqxrays/binding/support/BestUnit.hh"

#include <cmath>
#include <utility>
#include <vector>

namespace {
using Unit = std::pair<const char*, double>; // symbol, size in internal units

// Each table must stay in ascending order, because the search keeps the last unit that fits, and
// must hold one entry of size 1.0, the internal unit.
const std::vector<Unit>* UnitsOf(const ZqString& category) {
  static const std::vector<Unit> length = {
      {"fm", 1e-12}, {"nm", 1e-6}, {"um", 1e-3},           {"mm", 1.0},
      {"m", 1e3},    {"km", 1e6},  {"pc", 3.0856775807e19}};
  static const std::vector<Unit> energy = {{"eV", 1e-6}, {"keV", 1e-3}, {"MeV", 1.0},
                                           {"GeV", 1e3}, {"TeV", 1e6},  {"PeV", 1e9}};
  static const std::vector<Unit> time = {{"ps", 1e-3}, {"ns", 1.0}, {"us", 1e3},
                                         {"ms", 1e6},  {"s", 1e9},  {"year", 3.1536e16}};
  if (category == "Length") {
    return &length;
  }
  if (category == "Energy") {
    return &energy;
  }
  if (category == "Time") {
    return &time;
  }
  return nullptr;
}
} // namespace

ZqBestUnit::ZqBestUnit(double value, const ZqString& category)
    : fValue(value), fCategory(category) {}

std::ostream& operator<<(std::ostream& out, const ZqBestUnit& best) {
  const std::vector<Unit>* units = UnitsOf(best.fCategory);
  if (units == nullptr) {
    return out << best.fValue << " (unknown unit category \"" << best.fCategory << "\")";
  }
  const double magnitude = std::fabs(best.fValue);
  // The largest unit not above the value; the smallest one for tiny values,
  // the internal unit for zero and for values that are not finite.
  const Unit* chosen = &units->front();
  // Without this case zero would print in the smallest unit and infinity in the largest.
  if (magnitude == 0.0 || !std::isfinite(magnitude)) {
    for (const Unit& unit : *units) {
      if (unit.second == 1.0) {
        chosen = &unit;
      }
    }
  } else {
    for (const Unit& unit : *units) {
      // For 2500 MeV the units eV to GeV pass and TeV does not, so it prints 2.5 GeV.
      if (magnitude >= unit.second) {
        chosen = &unit;
      }
    }
  }
  return out << best.fValue / chosen->second << " " << chosen->first;
}
