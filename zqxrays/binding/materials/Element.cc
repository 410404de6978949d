/*
 * Builds elements from xraylib data and a local name table, and caches one object per atomic
 * number. The lookup by symbol converts to an atomic number and goes through the numeric lookup,
 * so both return the same object. The cache is filled without a lock.
 */
#include "zqxrays/binding/materials/Element.hh"

#include "zqxrays/binding/support/Exception.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <xraylib.h>

#include <array>
#include <iterator>
#include <memory>

namespace {
// xraylib carries no element names.
const char* const kNames[] = {
    "",           "Hydrogen",     "Helium",     "Lithium",    "Beryllium",  "Boron",
    "Carbon",     "Nitrogen",     "Oxygen",     "Fluorine",   "Neon",       "Sodium",
    "Magnesium",  "Aluminium",    "Silicon",    "Phosphorus", "Sulfur",     "Chlorine",
    "Argon",      "Potassium",    "Calcium",    "Scandium",   "Titanium",   "Vanadium",
    "Chromium",   "Manganese",    "Iron",       "Cobalt",     "Nickel",     "Copper",
    "Zinc",       "Gallium",      "Germanium",  "Arsenic",    "Selenium",   "Bromine",
    "Krypton",    "Rubidium",     "Strontium",  "Yttrium",    "Zirconium",  "Niobium",
    "Molybdenum", "Technetium",   "Ruthenium",  "Rhodium",    "Palladium",  "Silver",
    "Cadmium",    "Indium",       "Tin",        "Antimony",   "Tellurium",  "Iodine",
    "Xenon",      "Caesium",      "Barium",     "Lanthanum",  "Cerium",     "Praseodymium",
    "Neodymium",  "Promethium",   "Samarium",   "Europium",   "Gadolinium", "Terbium",
    "Dysprosium", "Holmium",      "Erbium",     "Thulium",    "Ytterbium",  "Lutetium",
    "Hafnium",    "Tantalum",     "Tungsten",   "Rhenium",    "Osmium",     "Iridium",
    "Platinum",   "Gold",         "Mercury",    "Thallium",   "Lead",       "Bismuth",
    "Polonium",   "Astatine",     "Radon",      "Francium",   "Radium",     "Actinium",
    "Thorium",    "Protactinium", "Uranium",    "Neptunium",  "Plutonium",  "Americium",
    "Curium",     "Berkelium",    "Californium"};
// The table is indexed by Z directly, hence the empty entry at 0 and 99 entries for kMaxZ = 98. A
// missing or extra name stops the build.
static_assert(std::size(kNames) == ZqElement::kMaxZ + 1, "one name per atomic number");

ZqString Symbol(int Z) {
  // xraylib allocates the string, so it is copied before being released with xrlFree; a null
  // result becomes an empty symbol.
  char* symbol = AtomicNumberToSymbol(Z, nullptr);
  ZqString result = symbol ? symbol : "";
  xrlFree(symbol);
  return result;
}
} // namespace

// Z indexes kNames unchecked, so it must already be in range; GetElement tests it before
// constructing. xraylib gives g/mol and g/cm3, which the factors turn into internal units.
ZqElement::ZqElement(int Z)
    : fZ(Z), fSymbol(Symbol(Z)), fName(kNames[Z]),
      fA(AtomicWeight(Z, nullptr) * CLHEP::g / CLHEP::mole),
      fDensity(ElementDensity(Z, nullptr) * CLHEP::g / CLHEP::cm3) {}

const ZqElement* ZqElement::GetElement(int Z) {
  // The array owns the elements until program exit, so callers keep plain pointers and must not
  // delete them.
  static std::array<std::unique_ptr<ZqElement>, kMaxZ + 1> elements;
  if (Z < 1 || Z > kMaxZ) {
    ZqException("ZqElement::GetElement", "mat001", JustWarning,
                "no element with atomic number " + std::to_string(Z) +
                    ": elements are known for Z = 1 to " + std::to_string(kMaxZ));
    return nullptr;
  }
  if (!elements[Z]) {
    // The constructor is private, so std::make_unique could not call it.
    elements[Z].reset(new ZqElement(Z));
  }
  return elements[Z].get();
}

const ZqElement* ZqElement::GetElement(const ZqString& symbol) {
  const int Z = SymbolToAtomicNumber(symbol.c_str(), nullptr);
  // xraylib reports an unknown symbol as 0, which this range test catches. Testing here also lets
  // the warning quote the symbol rather than a number.
  if (Z < 1 || Z > kMaxZ) {
    ZqException("ZqElement::GetElement", "mat001", JustWarning,
                "no element with symbol \"" + symbol +
                    "\" (symbols are case-sensitive, e.g. \"Xe\")");
    return nullptr;
  }
  return GetElement(Z);
}
