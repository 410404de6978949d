// Cerenkov generation records: the photons regenerated from the records of a
// run in genstep mode equal, bit for bit, the photons the same steps make at
// once with streams of their own; both modes take the same numbers from the
// event's engine.
#include "zqxrays/optical/CerenkovGenerator.hh"

#include "support/CountingEngine.hh"
#include "support/GeneratedPhotons.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <string>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV

const ZqMaterial* GenstepWater() {
  static const ZqMaterial* water = [] {
    ZqMaterial* m = ZqMaterial::Build(
        "CerenkovGeneratorTest water", 1.0 * CLHEP::g / CLHEP::cm3,
        {{ZqElement::GetElement("H"), 0.111894}, {ZqElement::GetElement("O"), 0.888106}},
        kStateLiquid);
    auto* properties = new ZqMaterialPropertiesTable();
    properties->AddProperty("RINDEX", {2.0 * eV, 2.5 * eV, 3.0 * eV, 3.5 * eV},
                            {1.330, 1.334, 1.339, 1.345});
    m->SetMaterialPropertiesTable(properties);
    return m;
  }();
  return water;
}

struct Case {
  const char* what;
  const ZqParticleDefinition* particle;
  double tPre, tPost, length; // MeV, MeV, mm
  CLHEP::Hep3Vector start, direction;
};

// The step of a case, at 2.5 ns, of track 4.
struct CaseStep : ZqStepDriver {
  explicit CaseStep(const Case& c)
      : ZqStepDriver(c.particle, c.tPre, GenstepWater(), c.start, c.direction, c.length) {
    SetEnergyLoss(c.tPre - c.tPost);
    SetGlobalTime(2.5);
    GetTrack().SetTrackID(4);
  }
};
} // namespace

TEST(CerenkovGeneratorTest, RegeneratedPhotonsEqualTheDirectOnes) {
  const Case cases[] = {
      {"fast muon, flat yield",
       ZqMuonMinus::Definition(),
       10000.0,
       10000.0,
       10.0,
       {1, 2, 3},
       {1, 2, -2}},
      {"muon slowing down", ZqMuonMinus::Definition(), 3000.0, 2000.0, 5.0, {-4, 7, 1}, {0, 0, 1}},
      {"muon near threshold", ZqMuonMinus::Definition(), 200.0, 150.0, 4.0, {0, 0, 0}, {0, 1, 0}},
      {"proton, few photons", ZqProton::Definition(), 2000.0, 1990.0, 0.2, {0, 0, 0}, {-1, 0, 0}},
      {"alpha, charge 2", ZqAlpha::Definition(), 20000.0, 19900.0, 3.0, {5, 5, 5}, {1, 1, 1}},
  };
  GenstepWater();
  ZqCerenkov direct;
  direct.SetStepPhotonStreams(true);
  ZqCerenkov recording;
  recording.SetRecordGensteps(true);
  for (const Case& c : cases) {
    CountingEngine directEngine(31);
    std::vector<ZqGeneratedPhoton> made;
    {
      ScopedEngine use(directEngine);
      CaseStep step(c);
      made = PhotonsOf(*step.PostStepDoIt(direct));
    }
    ASSERT_GT(made.size(), 0u) << c.what;

    CountingEngine recordEngine(31);
    ScopedEngine use(recordEngine);
    CaseStep step(c);
    const ZqParticleChange* change = step.PostStepDoIt(recording);
    EXPECT_EQ(change->GetNumberOfSecondaries(), 0) << c.what; // no photon tracks
    ASSERT_EQ(change->GetGensteps().size(), 1u) << c.what;
    const ZqOpticalGenstep& genstep = change->GetGensteps()[0];
    EXPECT_EQ(genstep.numberOfPhotons, static_cast<int>(made.size())) << c.what;
    EXPECT_EQ(genstep.parentID, 4) << c.what;
    EXPECT_EQ(genstep.materialIndex, GenstepWater()->GetIndex()) << c.what;
    // The count (one number up to a mean of 16, two above) and the seed.
    EXPECT_EQ(recordEngine.Draws(), directEngine.Draws()) << c.what;
    EXPECT_EQ(recordEngine.Draws(), (genstep.meanNumberOfPhotons <= 16.0 ? 1 : 2) + 1) << c.what;
    ExpectSamePhotons(made, recording.GeneratePhotons(genstep), c.what);
    ExpectSamePhotons(made, direct.GeneratePhotons(genstep), c.what); // any instance
  }
}

// Without streams of their own the photons draw from the event's engine, as
// the draw-order tests script them; the record's count is the same.
TEST(CerenkovGeneratorTest, GenstepModeDrawsTheCountOfTheDefaultMode) {
  GenstepWater();
  ZqCerenkov plain;
  ZqCerenkov recording;
  recording.SetRecordGensteps(true);
  const Case c{"", ZqMuonMinus::Definition(), 5000.0, 4990.0, 7.0, {0, 0, 0}, {0, 0, 1}};
  for (long seed : {1L, 2L, 3L}) {
    CountingEngine first(seed);
    int photons = 0;
    {
      ScopedEngine use(first);
      CaseStep step(c);
      photons = step.PostStepDoIt(plain)->GetNumberOfSecondaries();
    }
    CountingEngine second(seed);
    ScopedEngine use(second);
    CaseStep step(c);
    EXPECT_EQ(step.PostStepDoIt(recording)->GetGensteps().at(0).numberOfPhotons, photons);
  }
}

TEST(CerenkovGeneratorTest, RecordsOfOtherProcessesGiveNoPhotons) {
  GenstepWater();
  ZqCerenkov process;
  ZqOpticalGenstep genstep;
  genstep.process = ZqOpticalGenstepProcess::Scintillation;
  genstep.materialIndex = GenstepWater()->GetIndex();
  genstep.numberOfPhotons = 3;
  EXPECT_TRUE(process.GeneratePhotons(genstep).empty());
  genstep.process = ZqOpticalGenstepProcess::Cerenkov;
  genstep.materialIndex = ZqMaterial::GetNumberOfMaterials();
  EXPECT_TRUE(process.GeneratePhotons(genstep).empty());
}
