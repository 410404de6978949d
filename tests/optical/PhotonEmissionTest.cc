// The photon loop of the optical processes gives the same photons, bit for
// bit, as records (the stand-in host's way) and as tracks, and with the run's
// engine drawn inline and through a CLHEP engine reference, and in every
// vector form the processor runs (the engine's twist and the generators'
// arithmetic are vector loops).
#include "zqxrays/optical/PhotonEmission.hh"

#include "support/GeneratedPhotons.hh"
#include "support/VectorFormsUnderTest.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/EventEngine.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/optical/Cerenkov.hh"
#include "zqxrays/optical/Scintillation.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
constexpr double eV = ZqPhysicalConstants::kElectronVolt; // the unit, in MeV

// Water that radiates Cerenkov light and scintillates with a rise time.
ZqMaterial* GlowingWater() {
  static ZqMaterial* water = [] {
    ZqMaterial* m = ZqMaterial::Build(
        "PhotonEmissionTest water", 1.0 * CLHEP::g / CLHEP::cm3,
        {{ZqElement::GetElement("H"), 0.111894}, {ZqElement::GetElement("O"), 0.888106}},
        kStateLiquid);
    auto* p = new ZqMaterialPropertiesTable();
    p->AddProperty("RINDEX", {2.0 * eV, 2.5 * eV, 3.0 * eV, 3.5 * eV},
                   {1.330, 1.334, 1.339, 1.345});
    p->AddProperty("FASTCOMPONENT", {2.0 * eV, 2.4 * eV, 3.0 * eV}, {0.1, 1.0, 0.2});
    p->AddConstProperty("SCINTILLATIONYIELD", 100.0); // per MeV
    p->AddConstProperty("RESOLUTIONSCALE", 1.0);
    p->AddConstProperty("FASTTIMECONSTANT", 2.1);
    p->AddConstProperty("FASTSCINTILLATIONRISETIME", 0.9);
    m->SetMaterialPropertiesTable(p);
    return m;
  }();
  return water;
}

// Draws the numbers of an engine through a CLHEP reference of another type,
// so that the generators take their general path.
class ForwardingEngine : public CLHEP::HepRandomEngine {
public:
  explicit ForwardingEngine(CLHEP::HepRandomEngine& engine) : fEngine(engine) {}
  double flat() override { return fEngine.flat(); }
  void flatArray(const int size, double* vect) override { fEngine.flatArray(size, vect); }
  void setSeed(long, int) override {}
  void setSeeds(const long*, int) override {}
  void saveStatus(const char[]) const override {}
  void restoreStatus(const char[]) override {}
  void showStatus() const override {}
  std::string name() const override { return "ForwardingEngine"; }

private:
  CLHEP::HepRandomEngine& fEngine;
};

struct Way {
  const char* what;
  bool records;
  bool inlineDraws;
};

// The photons of one DoIt of a 1 GeV muon's 4 mm step that deposits 0.5 MeV,
// drawn from event 3 of seed 11 in the given way.
std::vector<ZqGeneratedPhoton> Photons(ZqVProcess& process, const Way& way) {
  ZqEventEngine event;
  event.StartEvent(11, 3);
  ForwardingEngine forwarding(event.GetEngine());
  CLHEP::HepRandomEngine* previous = ZqSetThreadEngine(
      way.inlineDraws ? static_cast<CLHEP::HepRandomEngine*>(&event.GetEngine()) : &forwarding);
  process.SetPhotonRecords(way.records);
  ZqStepDriver step(ZqMuonMinus::Definition(), 1000.0, GlowingWater(), {1, -2, 3}, {0, 0.6, 0.8},
                    4.0);
  step.SetEnergyLoss(0.5);
  const ZqParticleChange* change = step.PostStepDoIt(process);
  ZqSetThreadEngine(previous);
  if (way.records) {
    EXPECT_EQ(change->GetNumberOfSecondaries(), static_cast<int>(change->GetPhotons().size()));
    return change->GetPhotons();
  }
  EXPECT_TRUE(change->GetPhotons().empty());
  return PhotonsOf(*change);
}
} // namespace

TEST(PhotonEmissionTest, RecordsAndTracksInlineOrNotAreTheSamePhotons) {
  GlowingWater();
  ZqCerenkov cerenkov;
  ZqScintillation scintillation;
  scintillation.SetUseRiseTime(true);
  for (ZqVProcess* process :
       {static_cast<ZqVProcess*>(&cerenkov), static_cast<ZqVProcess*>(&scintillation)}) {
    const std::vector<ZqGeneratedPhoton> reference =
        Photons(*process, {"tracks, through a reference", false, false});
    EXPECT_GT(reference.size(), 20u) << process->GetProcessName();
    for (const Way& way : {Way{"tracks, inline", false, true}, Way{"records, inline", true, true},
                           Way{"records, through a reference", true, false}}) {
      ExpectSamePhotons(reference, Photons(*process, way),
                        process->GetProcessName() + ", " + way.what);
    }
  }
}

TEST(PhotonEmissionTest, EveryVectorFormGivesTheSamePhotons) {
  GlowingWater();
  ZqCerenkov cerenkov;
  ZqScintillation scintillation;
  scintillation.SetUseRiseTime(true);
  const std::vector<ZqVectorForm> forms = ComparableVectorForms();
  for (ZqVProcess* process :
       {static_cast<ZqVProcess*>(&cerenkov), static_cast<ZqVProcess*>(&scintillation)}) {
    std::vector<std::vector<ZqGeneratedPhoton>> photons;
    for (ZqVectorForm form : forms) {
      const UsingVectorForm using_(form);
      photons.push_back(Photons(*process, {"records, inline", true, true}));
    }
    for (std::size_t f = 1; f < forms.size(); ++f) {
      ExpectSamePhotons(photons[0], photons[f],
                        process->GetProcessName() + ", " + VectorFormName(forms[f]));
    }
  }
}
