/*
 * Checks elements and materials against atomic weights and densities written out here, so an error
 * in the library's data or arithmetic cannot hide in the expected values. Materials come from four
 * builders (by NIST name, by element, by formula, by mass fractions) and enter one table shared by
 * the whole process, where a name can be taken only once. The tests therefore use names of their
 * own, or calls that find an existing material, and compare table sizes before and after instead
 * of assuming an empty table. Bad input is followed through a RecordingExceptionHandler, and the
 * sanitiser build also runs formula parsing in child processes to look for leaks.
 */
#include "zqxrays/binding/materials/Material.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Units/PhysicalConstants.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#ifdef ZQ_SANITIZE
#include <fcntl.h>
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xraylib.h>
#endif

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

namespace {
// One g/cm3 in the library's units: multiply by it to pass a density in, divide by it to read one
// in g/cm3.
const double kGramPerCm3 = CLHEP::g / CLHEP::cm3;
using ZqPhysicalConstants::kPlasmaCof; // MeV^2 mm^3: E_p^2 = this * n_e

// Electrons per gram from a formula and standard atomic weights (g/mol), independent of
// the library's data.
struct Atoms {
  // The number of atoms in the formula unit, the atomic number and the atomic weight in g/mol.
  // Counts may be fractional.
  double count, Z, A;
};
// Divides the electrons of one formula unit by its mass, so scaling all counts changes nothing.
// Water: 2 * 1 + 8 = 10 electrons over 2 * 1.008 + 15.999 = 18.015 g/mol gives 3.3428e23 per gram.
double ElectronsPerGram(std::initializer_list<Atoms> formula) {
  double electrons = 0.0, mass = 0.0;
  for (const Atoms& a : formula) {
    electrons += a.count * a.Z;
    mass += a.count * a.A;
  }
  return ZqPhysicalConstants::kAvogadro * electrons / mass;
}
// The counts are 0, so an element adds nothing to a formula until Times gives it a count. Used
// alone without Times it would give 0/0.
const Atoms H{0, 1, 1.008}, C{0, 6, 12.011}, N{0, 7, 14.007}, O{0, 8, 15.999}, Ar{0, 18, 39.948},
    Xe{0, 54, 131.293};
Atoms Times(Atoms a, double count) {
  return {count, a.Z, a.A};
}

// Xenon gas at 1 atm and room temperature, built once.
ZqMaterial* Xenon() {
  // The lookup has to come first, since building a second material under a taken name is refused
  // and returns null. The false keeps the expected miss on the first call from being reported.
  if (ZqMaterial* xenon = ZqMaterial::GetMaterial("MaterialTest xenon", false)) {
    return xenon;
  }
  return ZqMaterial::BuildElementary("MaterialTest xenon", "Xe", 5.485 * CLHEP::mg / CLHEP::cm3,
                                     kStateGas);
}
} // namespace

TEST(ElementTest, DataFromXraylibAndOneObjectPerElement) {
  struct Case {
    int Z;
    const char* symbol;
    const char* name;
    double A; // g/mol, standard atomic weight
  };
  // The rows reach both ends of the accepted range, Z 1 and Z 98;
  // BadInputIsReportedAndBuildsNothing shows that 0 and 99 are refused.
  for (const Case& c : {Case{1, "H", "Hydrogen", 1.008}, Case{6, "C", "Carbon", 12.011},
                        Case{18, "Ar", "Argon", 39.948}, Case{54, "Xe", "Xenon", 131.293},
                        Case{92, "U", "Uranium", 238.029}, Case{98, "Cf", "Californium", 251}}) {
    SCOPED_TRACE(c.symbol);
    const ZqElement* element = ZqElement::GetElement(c.Z);
    ASSERT_NE(element, nullptr);
    // Lookup by number and by symbol must give the same object, because other tests compare
    // elements by address.
    EXPECT_EQ(element, ZqElement::GetElement(c.symbol));
    EXPECT_EQ(element->GetZasInt(), c.Z);
    EXPECT_EQ(element->GetZ(), double(c.Z));
    EXPECT_EQ(element->GetSymbol(), c.symbol);
    EXPECT_EQ(element->GetName(), c.name);
    // xraylib rounds the weights to about 1e-3 relative.
    EXPECT_NEAR(element->GetA() / (CLHEP::g / CLHEP::mole), c.A, 2e-3 * c.A);
  }
}

TEST(MaterialTest, ElectronAndAtomDensitiesFollowTheComposition) {
  struct Case {
    ZqMaterial* material;
    double electronsPerGram; // independent, from the formula
  };
  // Electrons per gram of a mixture are the mean of its elements' values weighted by mass
  // fraction. The four fractions add up to 1, so no division by their sum is needed.
  const double air =
      0.000124 * ElectronsPerGram({Times(C, 1)}) + 0.755268 * ElectronsPerGram({Times(N, 1)}) +
      0.231781 * ElectronsPerGram({Times(O, 1)}) + 0.012827 * ElectronsPerGram({Times(Ar, 1)});
  const Case cases[] = {
      {ZqMaterial::BuildNist("Water, Liquid"), ElectronsPerGram({Times(H, 2), Times(O, 1)})},
      {ZqMaterial::BuildNist("Polypropylene"), ElectronsPerGram({Times(C, 3), Times(H, 6)})},
      {ZqMaterial::BuildNist("Mylar"), ElectronsPerGram({Times(C, 10), Times(H, 8), Times(O, 4)})},
      {ZqMaterial::BuildNist("Air, Dry (near sea level)"), air},
      {Xenon(), ElectronsPerGram({Times(Xe, 1)})},
  };
  // Published value for water: 3.3428e23 electrons per gram.
  EXPECT_NEAR(cases[0].electronsPerGram, 3.3428e23, 1e-4 * 3.3428e23);
  for (const Case& c : cases) {
    ASSERT_NE(c.material, nullptr);
    SCOPED_TRACE(c.material->GetName());
    // The density is turned into g/cm3, and the division by 1e3 goes from per cm3 to per mm3.
    // Water at 1 g/cm3 gives about 3.343e20 electrons per mm3.
    const double expected = c.electronsPerGram * c.material->GetDensity() / kGramPerCm3 / 1e3;
    // xraylib's rounded weights and fractions: 0.2 %.
    EXPECT_NEAR(c.material->GetElectronDensity(), expected, 2e-3 * expected);
  }

  // Water: three atoms per molecule, two of them hydrogen.
  const ZqMaterial* water = cases[0].material;
  // Avogadro's number over 18.015 g/mol gives 3.343e22 molecules per cm3, hence 3.343e19 per mm3.
  const double molecules =
      ZqPhysicalConstants::kAvogadro / (2 * 1.008 + 15.999) / 1e3; // per mm^3 at 1 g/cm3
  EXPECT_NEAR(water->GetTotNbOfAtomsPerVolume(), 3 * molecules, 2e-3 * 3 * molecules);
  ASSERT_EQ(water->GetNumberOfElements(), 2u);
  // Finds hydrogen by atomic number, so the test does not depend on the order of the elements. Two
  // indices are enough because the size was just asserted to be 2.
  const int hydrogen = water->GetElement(0)->GetZasInt() == 1 ? 0 : 1;
  // xraylib's hydrogen weighs 1.01 rather than 1.008: 0.3 %.
  EXPECT_NEAR(water->GetVecNbOfAtomsPerVolume()[hydrogen], 2 * molecules, 3e-3 * 2 * molecules);
  // The total must be the sum of the parts to rounding, whatever the atomic weights, hence the far
  // tighter tolerance.
  EXPECT_NEAR(water->GetVecNbOfAtomsPerVolume()[0] + water->GetVecNbOfAtomsPerVolume()[1],
              water->GetTotNbOfAtomsPerVolume(), 1e-12 * water->GetTotNbOfAtomsPerVolume());
}

TEST(MaterialTest, PlasmaEnergiesMatchPublishedValues) {
  struct Case {
    ZqMaterial* material;
    double eV;
    double tolerance; // relative
  };
  for (const Case& c : {Case{ZqMaterial::BuildNist("Water, Liquid"), 21.469, 2e-3},
                        Case{ZqMaterial::BuildNist("Polypropylene"), 20.6, 5e-3},
                        Case{ZqMaterial::BuildNist("Air, Dry (near sea level)"), 0.707, 2e-3}}) {
    ASSERT_NE(c.material, nullptr);
    SCOPED_TRACE(c.material->GetName());
    // The product is an energy squared in MeV^2, so the root is in MeV and the division by
    // CLHEP::eV gives eV. The root halves relative errors: 0.2 % in the electron density moves the
    // result by only 0.1 %.
    const double plasma = std::sqrt(kPlasmaCof * c.material->GetElectronDensity()) / CLHEP::eV;
    EXPECT_NEAR(plasma, c.eV, c.tolerance * c.eV);
  }
}

TEST(MaterialTest, NistStateIsInferredUnlessGiven) {
  struct Case {
    const char* name;
    ZqState state;
  };
  // The rows pin down the less obvious names: GAS in capitals and Vapor both mean a gas, while Air
  // inside C-552 Air-Equivalent Plastic must not make that plastic one.
  for (const Case& c :
       {Case{"Water, Liquid", kStateLiquid}, Case{"Propane, Liquid", kStateLiquid},
        Case{"Air, Dry (near sea level)", kStateGas}, Case{"Water Vapor", kStateGas},
        Case{"Tissue-Equivalent GAS (Methane based)", kStateGas},
        Case{"Polypropylene", kStateSolid}, Case{"C-552 Air-Equivalent Plastic", kStateSolid}}) {
    SCOPED_TRACE(c.name);
    const ZqMaterial* material = ZqMaterial::BuildNist(c.name);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetState(), c.state);
  }
  const ZqMaterial* given = ZqMaterial::BuildNist("Ethylene", kStateLiquid);
  ASSERT_NE(given, nullptr);
  // A state passed by the caller wins over the one inferred from the name.
  EXPECT_EQ(given->GetState(), kStateLiquid);
}

TEST(MaterialTest, BuildNistFindsOrBuildsOneMaterialPerCompound) {
  RecordingExceptionHandler handler;
  // Taken before the first call, because another test in the same process may already have built
  // Mylar. The count may then stay the same or grow by one, which is why the check below is an
  // upper bound.
  const std::size_t before = ZqMaterial::GetNumberOfMaterials();
  ZqMaterial* mylar = ZqMaterial::BuildNist("Polyethylene Terephthalate (Mylar)");
  ASSERT_NE(mylar, nullptr);
  EXPECT_EQ(ZqMaterial::BuildNist("Mylar"), mylar); // the synonym in brackets
  // The material's own name must lead back to the same object, so a name read from a material can
  // be used to find it again.
  EXPECT_EQ(ZqMaterial::BuildNist(mylar->GetName()), mylar);
  EXPECT_EQ(mylar->GetName(), "Polyethylene Terephthalate (Mylar)");
  EXPECT_NEAR(mylar->GetDensity(), 1.4 * kGramPerCm3, 1e-12 * kGramPerCm3);
  EXPECT_LE(ZqMaterial::GetNumberOfMaterials(), before + 1);
  EXPECT_TRUE(handler.Reports().empty());
}

TEST(MaterialTest, TableIndexIsPositionAndLookupByName) {
  // Called first so that the table holds at least one material even when this test runs alone.
  ZqMaterial* xenon = Xenon();
  ASSERT_NE(xenon, nullptr);
  const std::vector<ZqMaterial*>& table = *ZqMaterial::GetMaterialTable();
  ASSERT_EQ(table.size(), ZqMaterial::GetNumberOfMaterials());
  for (std::size_t i = 0; i < table.size(); ++i) {
    // The index is the position in the table, so it can be used directly to address data kept per
    // material.
    EXPECT_EQ(table[i]->GetIndex(), i);
    // Finding the same pointer for every entry also shows that no two materials share a name; with
    // a duplicate, one of the two lookups would return the other object.
    EXPECT_EQ(ZqMaterial::GetMaterial(table[i]->GetName()), table[i]);
  }
  EXPECT_EQ(table[xenon->GetIndex()], xenon);

  // Order matters here: the quiet lookup is checked while the handler is still empty, then the
  // default lookup of the same kind of miss must add exactly one mat007.
  RecordingExceptionHandler handler;
  EXPECT_EQ(ZqMaterial::GetMaterial("MaterialTest nowhere", false), nullptr);
  EXPECT_TRUE(handler.Reports().empty());
  EXPECT_EQ(ZqMaterial::GetMaterial("MaterialTest nowhere"), nullptr);
  EXPECT_EQ(handler.Count("mat007"), 1);
}

TEST(MaterialTest, CompositionIsMergedNormalisedAndFromFormulaOrElement) {
  const ZqElement* h = ZqElement::GetElement("H");
  const ZqElement* o = ZqElement::GetElement("O");
  const ZqElement* c = ZqElement::GetElement("C");
  // Repeated elements merge, fraction 0 is left out, a sum within 1e-6 of 1 is normalised.
  const ZqMaterial* mixed =
      ZqMaterial::Build("MaterialTest mixed", 1.0 * kGramPerCm3,
                        {{h, 0.05}, {o, 0.5}, {h, 0.05}, {c, 0.0}, {o, 0.4000005}}, kStateLiquid);
  ASSERT_NE(mixed, nullptr);
  // Five entries shrink to two: both H entries merge into 0.1, carbon with fraction 0 disappears,
  // and oxygen adds up to 0.9000005.
  ASSERT_EQ(mixed->GetNumberOfElements(), 2u);
  // Elements keep the order in which they first appear in the input.
  EXPECT_EQ(mixed->GetElementVector(), (std::vector<const ZqElement*>{h, o}));
  // The sum 1.0000005 is divided out, so hydrogen becomes 0.1 / 1.0000005 = 0.09999995, well
  // within the tolerance.
  EXPECT_NEAR(mixed->GetFractionVector()[0], 0.1, 1e-6);
  EXPECT_DOUBLE_EQ(mixed->GetFractionVector()[0] + mixed->GetFractionVector()[1], 1.0);
  EXPECT_EQ(mixed->GetState(), kStateLiquid);
  EXPECT_NE(mixed->GetSandiaTable(), nullptr);

  // Formulas with groups, nested groups and decimal counts; every mass fraction
  // by hand from standard atomic weights (xraylib's are rounded to 0.01 u, as
  // H 1.01 for 1.008: 3e-3).
  struct FormulaCase {
    const char* formula;
    // Mass fractions, not atom counts. For C2H4 the masses are 2 * 12.011 = 24.022 and 4 * 1.008 =
    // 4.032, together 28.054, so carbon has 0.8563 of the mass.
    std::map<int, double> fractions; // by atomic number
  };
  // A number after a bracket multiplies all that the bracket holds, at each level: ((CH3)2)3 is
  // C6H18, with 72.066 + 18.144 = 90.21 g/mol.
  const FormulaCase formulas[] = {
      {"C2H4", {{6, 24.022 / 28.054}, {1, 4.032 / 28.054}}},
      {"Ca(OH)2", {{20, 40.078 / 74.092}, {8, 31.998 / 74.092}, {1, 2.016 / 74.092}}},
      {"((CH3)2)3", {{6, 72.066 / 90.21}, {1, 18.144 / 90.21}}},
      {"H2.5O1.25", {{8, 19.99875 / 22.51875}, {1, 2.52 / 22.51875}}},
      // K4 Fe C6 N6, 368.345 g/mol
      {"K4(Fe(CN)6)",
       {{19, 156.392 / 368.345},
        {26, 55.845 / 368.345},
        {6, 72.066 / 368.345},
        {7, 84.042 / 368.345}}},
      // Ca O6 H6, 142.12 g/mol
      {"Ca((OH)2)3", {{20, 40.078 / 142.12}, {8, 95.994 / 142.12}, {1, 6.048 / 142.12}}},
  };
  for (const FormulaCase& f : formulas) {
    SCOPED_TRACE(f.formula);
    // Adding the formula to the name keeps the names distinct, as a repeated one would be refused
    // and give null.
    const ZqMaterial* compound = ZqMaterial::BuildFromFormula(
        ZqString("MaterialTest ") + f.formula, f.formula, 0.94 * kGramPerCm3, kStateSolid);
    ASSERT_NE(compound, nullptr);
    ASSERT_EQ(compound->GetNumberOfElements(), f.fractions.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < compound->GetNumberOfElements(); ++i) {
      const int Z = compound->GetElement(i)->GetZasInt();
      // An element that does not belong stops the test here, before at() would throw for the
      // missing key.
      ASSERT_EQ(f.fractions.count(Z), 1u) << "Z = " << Z;
      const double expected = f.fractions.at(Z);
      EXPECT_NEAR(compound->GetFractionVector()[i], expected, 3e-3 * expected) << "Z = " << Z;
      sum += compound->GetFractionVector()[i];
    }
    // Normalisation must hold to rounding even though each fraction is compared only to 0.3 %.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_NEAR(compound->GetDensity(), 0.94 * kGramPerCm3, 1e-12 * kGramPerCm3);
  }

  // A density <= 0 takes the element's own (xenon gas: 5.485 mg/cm3).
  const ZqMaterial* xenon = ZqMaterial::BuildElementary("MaterialTest Xe", "Xe", 0.0, kStateGas);
  ASSERT_NE(xenon, nullptr);
  EXPECT_NEAR(xenon->GetDensity(), 5.485e-3 * kGramPerCm3, 1e-3 * 5.485e-3 * kGramPerCm3);
  EXPECT_EQ(xenon->GetFractionVector()[0], 1.0);
}

#ifdef ZQ_SANITIZE
namespace {
// Runs f in a child process and asks LeakSanitizer whether it leaked: 1 yes,
// 0 no, 2 memory had leaked before f, -1 the child did not end normally.
int LeaksInChild(const std::function<void()>& f) {
  // The check covers the whole process, so f runs in a copy of it: what f leaks, the materials it
  // builds and the redirected error stream all stay out of the parent and of later calls.
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open("/dev/null", O_WRONLY), STDERR_FILENO); // the leak reports and warnings
    // Memory lost before f would otherwise be blamed on f, so that case gets a status of its own.
    if (__lsan_do_recoverable_leak_check() != 0) {
      _exit(2);
    }
    f();
    // _exit skips exit handlers and static destructors, so the status is the one chosen here and
    // the test framework's shutdown does not run twice.
    _exit(__lsan_do_recoverable_leak_check() != 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which equals neither expected value, so a crash in f
  // fails the test and is not taken for a clean run.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace
#endif

// Why formulas have a parser of their own: xraylib's CompoundParser reads the
// same formulas, nested groups included, but leaks memory on a group directly
// inside a group and on formulas it refuses, even when its result and error
// are freed.
TEST(MaterialTest, XraylibsFormulaParserLeaksWhereOursDoesNot) {
#ifndef ZQ_SANITIZE
  GTEST_SKIP() << "needs the sanitiser build (ZQ_SANITIZE) with leak detection";
#else
  const auto xraylib = [](const char* formula, bool free) {
    // Captures by value because the returned function runs after the outer call has ended and its
    // parameters are gone.
    return [=] {
      xrl_error* error = nullptr;
      compoundData* data = CompoundParser(formula, &error);
      // With free set to false the parsed result is left unfreed on purpose, which gives a leak
      // known to exist.
      if (free && data) {
        FreeCompoundData(data);
      }
      xrl_error_free(error);
    };
  };
  // A control run: unless this deliberate leak is seen, a result of 0 further down would prove
  // nothing, so the test is skipped.
  if (LeaksInChild(xraylib("H2O", false)) != 1) {
    GTEST_SKIP() << "leak detection is off (an unfreed result was not reported)";
  }
  // The first formula is valid, with a group directly inside a group; the other three are
  // malformed or have a zero count and are refused.
  for (const char* formula : {"Ca((OH)2)3", "C2H4)", "H0", "(H2O"}) {
    SCOPED_TRACE(formula);
    EXPECT_EQ(LeaksInChild(xraylib(formula, true)), 1);
    // A material that is built stays reachable through the material table, so it does not count as
    // a leak. Being built in the child, it never enters the parent's table.
    EXPECT_EQ(LeaksInChild([=] {
                ZqMaterial::BuildFromFormula(ZqString("MaterialTest leak ") + formula, formula,
                                             1.0 * kGramPerCm3, kStateSolid);
              }),
              0);
  }
  // The counterpart: here an atom stands before the inner group and nothing leaks, so the leak
  // above comes from the direct nesting and not from the way results are freed.
  EXPECT_EQ(LeaksInChild(xraylib("K4(Fe(CN)6)", true)), 0);
#endif
}

TEST(MaterialTest, BadInputIsReportedAndBuildsNothing) {
  const ZqElement* h = ZqElement::GetElement(1);
  const ZqElement* o = ZqElement::GetElement(8);
  const double rho = 1.0 * kGramPerCm3;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Must exist before the rows on a taken name run, and is built ahead of the loop so that it does
  // not count as a new material there.
  ASSERT_NE(ZqMaterial::Build("MaterialTest taken", rho, {{h, 1.0}}), nullptr);
  struct Case {
    const char* what;
    // Returning const void* lets one type hold calls that give an element and calls that give a
    // material.
    std::function<const void*()> call;
    const char* origin;
    const char* code;
  };
  const Case cases[] = {
      {"Z 0", [] { return ZqElement::GetElement(0); }, "ZqElement::GetElement", "mat001"},
      {"Z 99", [] { return ZqElement::GetElement(99); }, "ZqElement::GetElement", "mat001"},
      {"symbol xe", [] { return ZqElement::GetElement("xe"); }, "ZqElement::GetElement", "mat001"},
      {"elementary Qq",
       [] { return ZqMaterial::BuildElementary("MaterialTest Qq", "Qq", 0.0, kStateSolid); },
       "ZqElement::GetElement", "mat001"},
      {"NIST name", [] { return ZqMaterial::BuildNist("MaterialTest Unobtainium"); },
       "ZqMaterial::BuildNist", "mat002"},
      {"density 0",
       [&] {
         return ZqMaterial::Build("MaterialTest d", 0.0, {{h, 1.0}});
       },
       "ZqMaterial::Build", "mat004"},
      {"density < 0",
       [&] {
         return ZqMaterial::Build("MaterialTest d", -rho, {{h, 1.0}});
       },
       "ZqMaterial::Build", "mat004"},
      {"density NaN",
       [&] { return ZqMaterial::BuildFromFormula("MaterialTest d", "CO2", nan, kStateGas); },
       "ZqMaterial::BuildFromFormula", "mat004"},
      {"density inf",
       [&] { return ZqMaterial::BuildElementary("MaterialTest d", "Xe", inf, kStateGas); },
       "ZqMaterial::BuildElementary", "mat004"},
      {"empty", [&] { return ZqMaterial::Build("MaterialTest e", rho, {}); }, "ZqMaterial::Build",
       "mat005"},
      {"sum 0.99",
       [&] {
         // The fractions add up to 0.99, far outside the tolerance of 1e-6.
         return ZqMaterial::Build("MaterialTest e", rho, {{h, 0.11}, {o, 0.88}});
       },
       "ZqMaterial::Build", "mat005"},
      {"sum 1 + 2e-6",
       [&] {
         // The sum is 1.000002, twice the tolerance away from 1, whereas the sum of 1.0000005 in
         // the composition test is accepted.
         return ZqMaterial::Build("MaterialTest e", rho, {{h, 0.5}, {o, 0.500002}});
       },
       "ZqMaterial::Build", "mat005"},
      {"negative",
       [&] {
         // These add up to 1, so the sum alone would pass; the sign of each fraction has to be
         // checked too.
         return ZqMaterial::Build("MaterialTest e", rho, {{h, -0.1}, {o, 1.1}});
       },
       "ZqMaterial::Build", "mat005"},
      {"NaN fraction",
       [&] {
         // Every ordered comparison with NaN is false, so a check that merely looks for values out
         // of range would miss it.
         return ZqMaterial::Build("MaterialTest e", rho, {{h, nan}, {o, 1.0}});
       },
       "ZqMaterial::Build", "mat005"},
      {"no element",
       [&] {
         return ZqMaterial::Build("MaterialTest e", rho, {{nullptr, 1.0}});
       },
       "ZqMaterial::Build", "mat005"},
      {"name taken",
       [&] {
         // The input is otherwise valid, so only the name can cause the refusal. The caller gets
         // null, not the material already there.
         return ZqMaterial::Build("MaterialTest taken", rho, {{o, 1.0}});
       },
       "ZqMaterial::Build", "mat006"},
      {"name taken by formula",
       [&] { return ZqMaterial::BuildFromFormula("MaterialTest taken", "CO2", rho, kStateGas); },
       "ZqMaterial::BuildFromFormula", "mat006"},
  };
  // Copied into a vector so that the formula rows can be appended and run through the same checks.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Malformed formulas, unknown elements (Es has no photo-absorption data), zero counts.
  for (const char* formula : {"", "C2H4)(", "(H2O", "H2O)", "()", "H()2", "Qq2", "c2", "Es2", "H0",
                              "H-2", "C2H4 ", "H1.2.3"}) {
    // All these rows can share one name because none of them may register it; the density is
    // valid, so the formula is the only fault.
    all.push_back(
        {formula,
         [=] { return ZqMaterial::BuildFromFormula("MaterialTest f", formula, rho, kStateSolid); },
         "ZqMaterial::BuildFromFormula", "mat003"});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    RecordingExceptionHandler handler;
    const std::size_t before = ZqMaterial::GetNumberOfMaterials();
    EXPECT_EQ(c.call(), nullptr);
    EXPECT_EQ(ZqMaterial::GetNumberOfMaterials(), before);
    // Exactly one report, even when one call goes through another: an unknown symbol in
    // BuildElementary is reported by ZqElement::GetElement alone. Density 0 in that row is legal
    // and means the element's own.
    ASSERT_EQ(handler.Reports().size(), 1u);
    EXPECT_EQ(handler.Reports()[0].origin, c.origin);
    EXPECT_EQ(handler.Reports()[0].code, c.code);
    EXPECT_EQ(handler.Reports()[0].severity, JustWarning);
    EXPECT_FALSE(handler.Reports()[0].description.empty());
  }
}

TEST(MaterialTest, PropertiesTableIsOwnedAndReplaced) {
  ZqMaterial* material = ZqMaterial::Build("MaterialTest optics", 1.0 * kGramPerCm3,
                                           {{ZqElement::GetElement(6), 1.0}}, kStateSolid);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetMaterialPropertiesTable(), nullptr);
  // Allocated with new and not deleted here, since the material takes ownership when it is set.
  auto* first = new ZqMaterialPropertiesTable;
  material->SetMaterialPropertiesTable(first);
  material->SetMaterialPropertiesTable(first); // the same table again is kept, not deleted
  // Writes through the pointer after it was set twice; had the second call deleted the table, this
  // would touch freed memory.
  first->AddConstProperty("YIELDRATIO", 0.5);
  auto* second = new ZqMaterialPropertiesTable; // the first is deleted here
  // From this call on the first pointer must not be used.
  material->SetMaterialPropertiesTable(second);
  EXPECT_EQ(material->GetMaterialPropertiesTable(), second);
  EXPECT_FALSE(second->ConstPropertyExists("YIELDRATIO"));
}
