// Scintillation generation records: the photons regenerated from the records
// of a run in genstep mode (one per emitting component of a step) equal, bit
// for bit, the photons the same steps make at once with streams of their
// own; both modes take the same numbers from the event's engine, and each
// record's seed is the draw the documentation names.
#include "zqxrays/optical/ScintillationGenerator.hh"

#include "support/CountingEngine.hh"
#include "support/GeneratedPhotons.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/optical/Scintillation.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV

// A plastic with a fast band at 2 to 3 eV and a slow band at 3 to 4.5 eV,
// 10 % of the light slow, with rise times.
const ZqMaterial* GenstepPlastic() {
  static const ZqMaterial* plastic = [] {
    ZqMaterial* m =
        ZqMaterial::Build("ScintillationGeneratorTest plastic", 1.032 * CLHEP::g / CLHEP::cm3,
                          {{ZqElement::GetElement(6), 1.0}}, kStateSolid);
    auto* p = new ZqMaterialPropertiesTable();
    p->AddProperty("FASTCOMPONENT", {2.0 * eV, 2.4 * eV, 2.6 * eV, 3.0 * eV}, {0.1, 1.0, 0.8, 0.0});
    p->AddProperty("SLOWCOMPONENT", {3.0 * eV, 3.5 * eV, 4.5 * eV}, {0.2, 1.0, 0.3});
    p->AddConstProperty("SCINTILLATIONYIELD", 500.0); // per MeV
    p->AddConstProperty("RESOLUTIONSCALE", 1.0);
    p->AddConstProperty("YIELDRATIO", 0.9);
    p->AddConstProperty("FASTTIMECONSTANT", 2.1);
    p->AddConstProperty("SLOWTIMECONSTANT", 14.0);
    p->AddConstProperty("FASTSCINTILLATIONRISETIME", 0.9);
    p->AddConstProperty("SLOWSCINTILLATIONRISETIME", 3.0);
    m->SetMaterialPropertiesTable(p);
    return m;
  }();
  return plastic;
}

struct Case {
  const char* what;
  const ZqParticleDefinition* particle;
  double edep, length; // MeV, mm
  bool riseTime;
};

// The step of a case: 1 GeV less the deposit, from (1, -2, 3) along (1, 2, 2)
// at 4 ns, of track 9.
struct CaseStep : ZqStepDriver {
  explicit CaseStep(const Case& c)
      : ZqStepDriver(c.particle, 1000.0, GenstepPlastic(), {1, -2, 3}, {1, 2, 2}, c.length) {
    SetEnergyLoss(c.edep);
    SetGlobalTime(4.0);
    GetTrack().SetTrackID(9);
  }
};
} // namespace

TEST(ScintillationGeneratorTest, RegeneratedPhotonsEqualTheDirectOnes) {
  const Case cases[] = {
      {"muon, both components", ZqMuonMinus::Definition(), 1.0, 6.0, false},
      {"muon, both components, rise times", ZqMuonMinus::Definition(), 0.6, 3.0, true},
      {"neutron, at the post-step point", ZqNeutron::Definition(), 0.3, 2.0, true},
      {"electron, few photons", ZqElectron::Definition(), 0.02, 0.5, false},
  };
  GenstepPlastic();
  for (const Case& c : cases) {
    ZqScintillation direct;
    direct.SetStepPhotonStreams(true);
    direct.SetUseRiseTime(c.riseTime);
    ZqScintillation recording;
    recording.SetRecordGensteps(true);
    recording.SetUseRiseTime(c.riseTime);

    CountingEngine directEngine(77);
    std::vector<ZqGeneratedPhoton> made;
    {
      ScopedEngine use(directEngine);
      CaseStep step(c);
      made = PhotonsOf(*step.PostStepDoIt(direct));
    }
    CountingEngine recordEngine(77);
    ScopedEngine use(recordEngine);
    CaseStep step(c);
    const ZqParticleChange* change = step.PostStepDoIt(recording);
    EXPECT_EQ(change->GetNumberOfSecondaries(), 0) << c.what; // no photon tracks
    EXPECT_EQ(recordEngine.Draws(), directEngine.Draws()) << c.what;

    std::vector<ZqGeneratedPhoton> regenerated;
    int component = 0;
    for (const ZqOpticalGenstep& genstep : change->GetGensteps()) {
      EXPECT_GT(genstep.component, component) << c.what; // fast, then slow
      component = genstep.component;
      EXPECT_EQ(genstep.parentID, 9) << c.what;
      EXPECT_EQ(genstep.riseTime > 0.0, c.riseTime) << c.what;
      for (const ZqGeneratedPhoton& photon : recording.GeneratePhotons(genstep)) {
        regenerated.push_back(photon);
      }
    }
    EXPECT_EQ(change->GetGensteps().size(), made.size() > 10 ? 2u : 1u) << c.what;
    ExpectSamePhotons(made, regenerated, c.what);
  }
}

// The documented seed of each record: the number u drawn right after the
// step's photon count, one per emitting component, fast first, as floor(u
// 2^53); nothing else is drawn in record mode after the count.
TEST(ScintillationGeneratorTest, RecordSeedsAreTheDrawsRightAfterTheCountFastFirst) {
  GenstepPlastic();
  ZqScintillation recording;
  recording.SetRecordGensteps(true);
  CountingEngine engine(31);
  ScopedEngine use(engine);
  CaseStep step({"muon, both components", ZqMuonMinus::Definition(), 1.0, 6.0, false});
  const auto& gensteps = step.PostStepDoIt(recording)->GetGensteps();
  ASSERT_EQ(gensteps.size(), 2u);
  CLHEP::HepJamesRandom same(31); // the numbers the counting engine served
  std::vector<double> drawn;
  for (long i = 0; i < engine.Draws(); ++i) {
    drawn.push_back(same.flat());
  }
  ASSERT_GE(drawn.size(), 3u);
  const double twoTo53 = 9007199254740992.0;
  EXPECT_EQ(gensteps[0].seed, static_cast<std::uint64_t>(drawn[drawn.size() - 2] * twoTo53));
  EXPECT_EQ(gensteps[1].seed, static_cast<std::uint64_t>(drawn.back() * twoTo53));
  EXPECT_EQ(gensteps[0].component, 1);
}

TEST(ScintillationGeneratorTest, RecordsOfOtherProcessesGiveNoPhotons) {
  GenstepPlastic();
  ZqScintillation process;
  ZqOpticalGenstep genstep;
  genstep.process = ZqOpticalGenstepProcess::Cerenkov;
  genstep.materialIndex = GenstepPlastic()->GetIndex();
  genstep.numberOfPhotons = 3;
  genstep.component = 1;
  EXPECT_TRUE(process.GeneratePhotons(genstep).empty());
  genstep.process = ZqOpticalGenstepProcess::Scintillation;
  genstep.component = 0;
  EXPECT_TRUE(process.GeneratePhotons(genstep).empty());
}
