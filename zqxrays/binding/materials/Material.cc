#include "zqxrays/binding/materials/Material.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/materials/NistExcitationEnergies.hh"
#include "zqxrays/binding/materials/SandiaTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <xraylib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

// Owner of every material; deletes them when the program ends.
struct ZqMaterialRegistry {
  // In creation order. A material's index is its position here, so entries must not be removed or
  // reordered.
  std::vector<ZqMaterial*> fTable;

  // Built on first use, so a material may be created during the initialisation of another static
  // object without depending on the order of source files.
  static ZqMaterialRegistry& Instance() {
    static ZqMaterialRegistry registry;
    return registry;
  }
  // Pointers handed out by the lookups and build functions dangle once this has run.
  ~ZqMaterialRegistry() {
    for (ZqMaterial* material : fTable) {
      delete material;
    }
  }

  // Validates a new material and registers it; null after a warning.
  static ZqMaterial* Create(const char* origin, const ZqString& name, double density,
                            const std::vector<std::pair<const ZqElement*, double>>& composition,
                            ZqState state, double tolerance);
};

namespace {
// Allowed deviation of the mass fractions' sum from 1: for a user's composition,
// and for xraylib's compounds, whose fractions are rounded to 1e-6 each.
constexpr double kFractionTolerance = 1e-6;
constexpr double kDataFractionTolerance = 1e-5;
const double kGasDensityLimit = 0.01 * CLHEP::g / CLHEP::cm3; // NIST compounds below are gases

// The lookup is silent because a free name is the normal case here and must not raise "mat007".
bool NameTaken(const char* origin, const ZqString& name) {
  if (!ZqMaterial::GetMaterial(name, false)) {
    return false;
  }
  ZqException(origin, "mat006", JustWarning,
              "a material named \"" + name + "\" exists already; no new material is built");
  return true;
}

bool DensityValid(const char* origin, const ZqString& name, double density) {
  // The finiteness test also refuses NaN and infinity; infinity would pass the comparison with 0
  // alone.
  if (std::isfinite(density) && density > 0.0) {
    return true;
  }
  std::ostringstream text;
  text << "material \"" << name << "\": the density must be positive and finite, got "
       << density / (CLHEP::g / CLHEP::cm3) << " g/cm3; no material is built";
  ZqException(origin, "mat004", JustWarning, text.str());
  return false;
}

// Merges repeated elements and drops those of fraction 0; false (after a
// warning) for an empty or invalid composition.
bool NormaliseComposition(const char* origin, const ZqString& name,
                          const std::vector<std::pair<const ZqElement*, double>>& composition,
                          double tolerance, std::vector<const ZqElement*>& elements,
                          std::vector<double>& fractions) {
  // The outputs may be partly filled when this returns false; Create then discards them. For input
  // A 0.3, B 0.4, A 0.3 the elements become A, B and the fractions 0.6, 0.4.
  double sum = 0.0;
  for (const auto& [element, fraction] : composition) {
    if (!element || !std::isfinite(fraction) || fraction < 0.0) {
      ZqException(origin, "mat005", JustWarning,
                  "material \"" + name +
                      "\": every component needs an element and a finite, non-negative mass "
                      "fraction; no material is built");
      return false;
    }
    // Summed before the zero test and the merging, so the check below sees the composition as it
    // was given.
    sum += fraction;
    if (fraction == 0.0) {
      continue;
    }
    std::size_t i = 0;
    // Elements are compared by pointer. The linear search keeps the order of first appearance,
    // which becomes the order of the element vector.
    while (i < elements.size() && elements[i] != element) {
      ++i;
    }
    if (i == elements.size()) {
      elements.push_back(element);
      fractions.push_back(0.0);
    }
    fractions[i] += fraction;
  }
  if (elements.empty() || std::abs(sum - 1.0) > tolerance) {
    std::ostringstream text;
    text.precision(10);
    text << "material \"" << name << "\": the mass fractions must sum to 1 (within " << tolerance
         << "), got " << sum << " over " << elements.size() << " element(s); no material is built";
    ZqException(origin, "mat005", JustWarning, text.str());
    return false;
  }
  // Removes the deviation that the tolerance let through, so the stored fractions sum to 1 up to
  // rounding. With a sum of 0.999998, a fraction of 0.5 becomes about 0.500001.
  for (double& fraction : fractions) {
    fraction /= sum;
  }
  return true;
}

// Liquid when the name says so; gas at a density of a gas; otherwise solid.
// (Names such as "C-552 Air-Equivalent Plastic" rule out guessing gases by name.)
ZqState InferState(const ZqString& name, double density) {
  // The name is tested first and with its capital letter: "Water, Liquid" is a liquid whatever its
  // density. Without that word, a density exactly at the limit counts as solid.
  if (name.find("Liquid") != ZqString::npos) {
    return kStateLiquid;
  }
  return density < kGasDensityLimit ? kStateGas : kStateSolid;
}

// The NIST list's name for a synonym given in brackets there, e.g. "Mylar" for
// "Polyethylene Terephthalate (Mylar)"; empty unless exactly one name matches.
ZqString NistNameOfSynonym(const ZqString& synonym) {
  int count = 0;
  char** names = GetCompoundDataNISTList(&count, nullptr);
  ZqString match;
  int matches = 0;
  for (int i = 0; i < count; ++i) {
    const ZqString name = names[i];
    // Only the last pair of brackets in the name is read, and its content is split at commas.
    const std::size_t open = name.rfind('(');
    const std::size_t close = name.rfind(')');
    if (open != ZqString::npos && close != ZqString::npos && open < close) {
      std::istringstream list(name.substr(open + 1, close - open - 1));
      ZqString word;
      // std::ws drops the blank after a comma, so "(A, B)" yields "A" and "B". The comparison is
      // exact, including case.
      while (std::getline(list >> std::ws, word, ',')) {
        if (word == synonym) {
          match = name;
          ++matches;
        }
      }
    }
    // The caller owns both the strings and the array from xraylib, so each name is freed here and
    // the array after the loop.
    xrlFree(names[i]);
  }
  xrlFree(names);
  // A synonym shared by several names is treated as unknown rather than resolved to an arbitrary
  // one of them.
  return matches == 1 ? match : ZqString();
}

// Atoms per formula unit by atomic number, from a chemical formula such as
// "C2H4", "CO2" or "Ca(OH)2": element symbols with optional (decimal) counts and
// bracketed groups with a count, nested to any depth. xraylib 4.0.0's
// CompoundParser reads these formulas too, nested groups included, but leaks
// memory on a group directly inside a group ("Ca((OH)2)3") and on most formulas
// it refuses, even when its result and error are freed (LeakSanitizer; see
// MaterialTest.XraylibsFormulaParserLeaksWhereOursDoesNot).
class ZqFormulaParser {
public:
  // Keeps a reference to the formula, so the string must outlive the parser.
  explicit ZqFormulaParser(const ZqString& formula) : fText(formula) {}

  // False for a formula that is not well formed or names an unknown element.
  bool Parse(std::map<int, double>& atoms) {
    // Group also stops at a closing bracket, so the position test is what refuses a stray one, as
    // in "OH)2". The last test refuses an empty formula.
    return Group(atoms) && fPosition == fText.size() && !atoms.empty();
  }

private:
  // Reads units up to the end or a closing bracket, which it leaves for the caller to consume.
  // Each unit is an element or a bracketed group, collected in its own map and then scaled by its
  // count. "Ca(OH)2" adds Ca 1, then the inner call returns O 1 and H 1, and the count 2 makes
  // them O 2 and H 2.
  bool Group(std::map<int, double>& atoms) {
    while (fPosition < fText.size() && fText[fPosition] != ')') {
      std::map<int, double> part;
      if (fText[fPosition] == '(') {
        ++fPosition;
        // Refuses a malformed inner group, empty brackets, and a group that reached the end of the
        // text without its closing bracket.
        if (!Group(part) || part.empty() || fPosition == fText.size()) {
          return false;
        }
        ++fPosition; // the closing bracket
      } else if (!Element(part)) {
        return false;
      }
      double count = 1.0;
      if (!Count(count)) {
        return false;
      }
      for (const auto& [Z, n] : part) {
        // Adds rather than assigns, since an element may occur several times: "CH3CH3" gives C 2
        // and H 6.
        atoms[Z] += n * count;
      }
    }
    return true;
  }

  bool Element(std::map<int, double>& atoms) {
    // The cast is needed because the cctype functions are undefined for negative char values.
    if (!std::isupper(static_cast<unsigned char>(fText[fPosition]))) {
      return false;
    }
    std::size_t end = fPosition + 1;
    // Takes the whole run of lower-case letters as one symbol, so "Co" is cobalt while "CO" is
    // carbon and oxygen.
    while (end < fText.size() && std::islower(static_cast<unsigned char>(fText[end]))) {
      ++end;
    }
    const int Z = SymbolToAtomicNumber(fText.substr(fPosition, end - fPosition).c_str(), nullptr);
    if (Z < 1 || Z > ZqElement::kMaxZ) {
      return false;
    }
    fPosition = end;
    atoms[Z] = 1.0;
    return true;
  }

  // An optional count: digits with an optional decimal part, greater than 0.
  bool Count(double& count) {
    const std::size_t start = fPosition;
    while (
        fPosition < fText.size() &&
        (std::isdigit(static_cast<unsigned char>(fText[fPosition])) || fText[fPosition] == '.')) {
      ++fPosition;
    }
    // No digits: the count keeps the caller's default of 1.
    if (fPosition == start) {
      return true;
    }
    std::istringstream number(fText.substr(start, fPosition - start));
    // The whole run must be one number. "1.2.3" is refused because ".3" is left over after 1.2,
    // and a count of 0 is refused too.
    return number >> count && number.peek() == EOF && count > 0.0;
  }

  const ZqString& fText;
  std::size_t fPosition = 0;
};

std::vector<std::pair<const ZqElement*, double>> Composition(int count, const int* Z,
                                                             const double* fractions) {
  std::vector<std::pair<const ZqElement*, double>> composition;
  for (int i = 0; i < count; ++i) {
    // The pointer is passed on unchecked; NormaliseComposition refuses a null element.
    composition.emplace_back(ZqElement::GetElement(Z[i]), fractions[i]);
  }
  return composition;
}
} // namespace

ZqMaterial*
ZqMaterialRegistry::Create(const char* origin, const ZqString& name, double density,
                           const std::vector<std::pair<const ZqElement*, double>>& composition,
                           ZqState state, double tolerance) {
  std::vector<const ZqElement*> elements;
  std::vector<double> fractions;
  // The tests stop at the first failure, so a refused material gives one warning. The name test
  // comes first.
  if (NameTaken(origin, name) || !DensityValid(origin, name, density) ||
      !NormaliseComposition(origin, name, composition, tolerance, elements, fractions)) {
    return nullptr;
  }
  // Construction and registration must stay together: the constructor takes the current table size
  // as its index, which is right only if this material is the next one appended.
  auto* material = new ZqMaterial(name, density, std::move(elements), std::move(fractions), state);
  Instance().fTable.push_back(material);
  return material;
}

ZqMaterial::ZqMaterial(const ZqString& name, double density, std::vector<const ZqElement*> elements,
                       std::vector<double> fractions, ZqState state)
    : fName(name), fIndex(ZqMaterialRegistry::Instance().fTable.size()), fState(state),
      fDensity(density), fElements(std::move(elements)), fFractions(std::move(fractions)) {
  for (std::size_t i = 0; i < fElements.size(); ++i) {
    // Number density n = N_A * density * w / A for mass fraction w. Water at 1 g/cm3 with w =
    // 0.1119 of hydrogen has about 6.69e19 hydrogen atoms per mm^3. With 3.34e19 oxygen atoms of 8
    // electrons each, the electron density is about 3.34e20 per mm^3.
    const double atoms =
        ZqPhysicalConstants::kAvogadro * fDensity * fFractions[i] / fElements[i]->GetA();
    fVecNbOfAtomsPerVolume.push_back(atoms);
    fTotNbOfAtomsPerVolume += atoms;
    fElectronDensity += atoms * fElements[i]->GetZ();
  }
  // Comes last because the table is built from this material, whose elements and densities must be
  // set by then.
  fSandiaTable = std::make_unique<ZqSandiaTable>(*this);
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
ZqMaterial::~ZqMaterial() = default;

void ZqMaterial::SetMaterialPropertiesTable(ZqMaterialPropertiesTable* table) {
  // Setting the table already held must do nothing: reset would delete it and keep the dangling
  // pointer. A null argument removes the current table.
  if (table != fProperties.get()) {
    fProperties.reset(table);
  }
}

ZqMaterial* ZqMaterial::Build(const ZqString& name, double density,
                              const std::vector<std::pair<const ZqElement*, double>>& massFractions,
                              ZqState state) {
  return ZqMaterialRegistry::Create("ZqMaterial::Build", name, density, massFractions, state,
                                    kFractionTolerance);
}

std::vector<ZqString> ZqMaterial::GetNistNames() {
  int count = 0;
  char** names = GetCompoundDataNISTList(&count, nullptr);
  std::vector<ZqString> list;
  for (int i = 0; i < count; ++i) {
    list.emplace_back(names[i]);
    xrlFree(names[i]);
  }
  xrlFree(names);
  return list;
}

ZqString ZqMaterial::FindNistName(const ZqString& nameOrSynonym) {
  if (compoundDataNIST* data = GetCompoundDataNISTByName(nameOrSynonym.c_str(), nullptr)) {
    const ZqString name = data->name;
    FreeCompoundDataNIST(data);
    return name;
  }
  return NistNameOfSynonym(nameOrSynonym);
}

ZqMaterial* ZqMaterial::BuildNist(const ZqString& nistName, ZqState state) {
  const char* origin = "ZqMaterial::BuildNist";
  if (ZqMaterial* existing = GetMaterial(nistName, false)) {
    return existing;
  }
  const ZqString listName = FindNistName(nistName);
  if (listName.empty()) {
    ZqException(origin, "mat002", JustWarning,
                "\"" + nistName + "\" is not a compound of xraylib's NIST list");
    return nullptr;
  }
  if (ZqMaterial* existing = GetMaterial(listName, false)) {
    return existing;
  }
  compoundDataNIST* data = GetCompoundDataNISTByName(listName.c_str(), nullptr);
  const ZqString name = data->name;
  const double density = data->density * CLHEP::g / CLHEP::cm3;
  const auto composition = Composition(data->nElements, data->Elements, data->massFractions);
  FreeCompoundDataNIST(data);
  if (state == kStateUndefined) {
    state = InferState(name, density);
  }
  ZqMaterial* material =
      ZqMaterialRegistry::Create(origin, name, density, composition, state, kDataFractionTolerance);
  if (material != nullptr) {
    material->fMeanExcitationEnergy = ZqNistMeanExcitationEnergy(name);
  }
  return material;
}

ZqMaterial* ZqMaterial::BuildFromFormula(const ZqString& name, const ZqString& formula,
                                         double density, ZqState state) {
  const char* origin = "ZqMaterial::BuildFromFormula";
  std::map<int, double> atoms;
  if (!ZqFormulaParser(formula).Parse(atoms)) {
    ZqException(origin, "mat003", JustWarning,
                "material \"" + name + "\": \"" + formula +
                    "\" is not a chemical formula of known elements (e.g. \"C2H4\", \"Ca(OH)2\")");
    return nullptr;
  }
  std::vector<std::pair<const ZqElement*, double>> composition;
  double mass = 0.0;
  // Converts atom counts to mass fractions, count * A / total mass. For "C2H4" the masses are 2 *
  // 12.011 and 4 * 1.008, in all 28.054, so carbon gets 0.856 and hydrogen 0.144. The map is
  // sorted by atomic number, so hydrogen comes first in the element vector. The parser has already
  // limited Z to 1 through kMaxZ.
  for (const auto& [Z, count] : atoms) {
    const ZqElement* element = ZqElement::GetElement(Z);
    composition.emplace_back(element, count * element->GetA());
    mass += count * element->GetA();
  }
  for (auto& component : composition) {
    component.second /= mass;
  }
  return ZqMaterialRegistry::Create(origin, name, density, composition, state, kFractionTolerance);
}

ZqMaterial* ZqMaterial::BuildElementary(const ZqString& name, const ZqString& symbol,
                                        double density, ZqState state) {
  const ZqElement* element = ZqElement::GetElement(symbol);
  if (!element) {
    return nullptr;
  }
  // NaN fails this comparison, so it is not replaced and is refused later by DensityValid.
  if (density <= 0.0) {
    density = element->GetDensity();
  }
  return ZqMaterialRegistry::Create("ZqMaterial::BuildElementary", name, density, {{element, 1.0}},
                                    state, kFractionTolerance);
}

ZqMaterial* ZqMaterial::GetMaterial(const ZqString& name, bool warning) {
  // At most one entry can match, since Create refuses a name that is taken.
  for (ZqMaterial* material : ZqMaterialRegistry::Instance().fTable) {
    if (material->fName == name) {
      return material;
    }
  }
  if (warning) {
    ZqException("ZqMaterial::GetMaterial", "mat007", JustWarning,
                "no material named \"" + name + "\"");
  }
  return nullptr;
}

const std::vector<ZqMaterial*>* ZqMaterial::GetMaterialTable() {
  // This is the live table, not a copy: it grows with later builds, which can invalidate iterators
  // into it.
  return &ZqMaterialRegistry::Instance().fTable;
}

std::size_t ZqMaterial::GetNumberOfMaterials() {
  return ZqMaterialRegistry::Instance().fTable.size();
}
