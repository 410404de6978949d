// A configuration's material met again in the same process (a second set-up):
// the same definition gives the material built before, another definition of
// the same name is refused with the reason, and NIST compounds are found by name.
#include "support/RecordingExceptionHandler.hh"

#include "zqxrays/app/config/ConfiguredMaterial.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <gtest/gtest.h>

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

TEST(ConfiguredMaterialTest, SameDefinitionGivesTheSameMaterialAnotherIsRefused) {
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
  for (const Changed& changed : {Changed{"density", Formula("TestXeCO2", "Xe0.7C0.3O0.6", 0.0044)},
                                 Changed{"formula", Formula("TestXeCO2", "Xe0.7C0.3O0.7", 0.00439)},
                                 Changed{"state", otherState}, Changed{"source", element}}) {
    // Emptied before each attempt, so the text searched for below cannot be left over from the
    // previous case.
    why.clear();
    EXPECT_EQ(ZqBuildConfiguredMaterial(changed.entry, why), nullptr) << changed.what;
    EXPECT_NE(why.find("exists already with another definition"), std::string::npos)
        << changed.what << ": " << why;
  }
  // Indices count from 0, so this holds only while the first material is still the last in the
  // table: the refused definitions added no entry.
  EXPECT_EQ(ZqMaterial::GetNumberOfMaterials(), first->GetIndex() + 1);

  ZqMaterialConfig nist;
  nist.name = "Mylar";
  ZqMaterial* mylar = ZqBuildConfiguredMaterial(nist, why);
  ASSERT_NE(mylar, nullptr);
  EXPECT_EQ(ZqBuildConfiguredMaterial(nist, why), mylar);
}

} // namespace
