// A configuration's material met again in the same process (a second set-up):
// the same definition gives the material built before, another definition of
// the same name gives a material of its own with that definition, and NIST
// compounds are found by name.
#include "support/RecordingExceptionHandler.hh"

#include "zqxrays/app/config/ConfiguredMaterial.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds materials repeatedly in one process and checks which requests return an existing material
// and which return null with a reason. Formula converts a density in g/cm3 to internal units and
// fixes the gas state, so later cases start from one common definition. Order matters: the first
// build puts TestXeCO2 in the material table, and the repeat and the four changed definitions are
// judged against it.
ZqMaterialConfig Formula(const std::string& name, const std::string& formula, double density) {
  ZqMaterialConfig entry;
  entry.source = ZqMaterialSource::Formula;
  entry.name = name;
  entry.formula = formula;
  entry.density = density * CLHEP::g / CLHEP::cm3;
  entry.state = kStateGas;
  return entry;
}

TEST(ConfiguredMaterialTest, SameDefinitionGivesTheSameMaterialAnotherOneOfItsOwn) {
  RecordingExceptionHandler reports;
  std::string why;
  ZqMaterial* first =
      ZqBuildConfiguredMaterial(Formula("TestXeCO2", "Xe0.7C0.3O0.6", 0.00439), why);
  ASSERT_NE(first, nullptr) << why;
  EXPECT_EQ(ZqBuildConfiguredMaterial(Formula("TestXeCO2", "Xe0.7C0.3O0.6", 0.00439), why), first);

  struct Changed {
    const char* what;
    ZqMaterialConfig entry;
  };
  ZqMaterialConfig otherState = Formula("TestXeCO2", "Xe0.7C0.3O0.6", 0.00439);
  otherState.state = kStateSolid;
  ZqMaterialConfig element = Formula("TestXeCO2", "Xe", 0.00439);
  element.source = ZqMaterialSource::Element;
  std::vector<const ZqMaterial*> built = {first};
  for (const Changed& changed : {Changed{"density", Formula("TestXeCO2", "Xe0.7C0.3O0.6", 0.0044)},
                                 Changed{"formula", Formula("TestXeCO2", "Xe0.7C0.3O0.7", 0.00439)},
                                 Changed{"state", otherState}, Changed{"source", element}}) {
    why.clear();
    const ZqMaterial* other = ZqBuildConfiguredMaterial(changed.entry, why);
    ASSERT_NE(other, nullptr) << changed.what << ": " << why;
    for (const ZqMaterial* earlier : built) {
      EXPECT_NE(other, earlier) << changed.what;
    }
    EXPECT_DOUBLE_EQ(other->GetDensity(), changed.entry.density) << changed.what;
    EXPECT_EQ(other->GetState(), changed.entry.state) << changed.what;
    // Met again, each definition gives its own material back.
    EXPECT_EQ(ZqBuildConfiguredMaterial(changed.entry, why), other) << changed.what;
    built.push_back(other);
  }
  EXPECT_EQ(ZqBuildConfiguredMaterial(Formula("TestXeCO2", "Xe0.7C0.3O0.6", 0.00439), why), first);
  EXPECT_NEAR(first->GetDensity(), 0.00439 * CLHEP::g / CLHEP::cm3, 1e-12 * CLHEP::g / CLHEP::cm3);

  ZqMaterialConfig nist;
  nist.name = "Mylar";
  ZqMaterial* mylar = ZqBuildConfiguredMaterial(nist, why);
  ASSERT_NE(mylar, nullptr);
  EXPECT_EQ(ZqBuildConfiguredMaterial(nist, why), mylar);
}

} // namespace
