// Transition radiation through a pluggable model: 50 GeV electrons cross a
// radiator of 30 polypropylene foils (20 um) separated by 0.5 mm air gaps,
// all in one region. ZqVTransitionRadiation records the materials crossed and
// hands the record to SimpleTRModel when the electron leaves the radiator.
// Prints the photons per event against the model's expectation.
#include "examples/SimpleTRModel.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/transition/VTransitionRadiation.hh"

#include <cmath>

namespace {
class PhotonCounter : public ZqRunObserver {
public:
  void RecordSecondary(const ZqRecordedSecondary& secondary) override {
    if (secondary.CreatorName() == "TRModel") {
      ++fPhotons;
      fEnergy += secondary.kineticEnergy;
    }
  }
  long fPhotons = 0;
  double fEnergy = 0.0; // MeV
};
} // namespace

int main() {
  const ZqMaterial* foil = ZqMaterial::BuildNist("Polypropylene");
  const ZqMaterial* air = ZqMaterial::BuildNist("Air, Dry (near sea level)");
  constexpr int kFoils = 30;
  constexpr double kFoilThickness = 0.02; // mm
  constexpr double kGap = 0.5;            // mm
  constexpr int kEvents = 2000;
  constexpr double kEnergy = 5.0e4; // MeV

  ZqLayeredDetector detector(air, 200.0, 200.0, 200.0, -20.0);
  ZqRegion* radiator = detector.CreateRegion("radiator");
  for (int i = 0; i < kFoils; ++i) {
    detector.AddLayer("foil", foil, kFoilThickness, 100.0, 100.0, radiator);
    detector.AddLayer("gap", air, kGap, 100.0, 100.0, radiator);
  }

  SimpleTRModel model;
  ZqVTransitionRadiation process("TRModel");
  process.SetRegion(radiator);
  process.SetModel(&model);
  process.PrintInfoDefinition();

  PhotonCounter counter;
  ZqRunManager run;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.AddProcess(&process);
  run.SetObserver(&counter);
  run.SetSeed(12345);
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = ZqElectron::Definition();
  gun.kineticEnergy = kEnergy;
  gun.position = CLHEP::Hep3Vector(0.0, 0.0, -100.0);
  gun.direction = CLHEP::Hep3Vector(0.0, 0.0, 1.0);
  run.BeamOn(kEvents);

  // The model's mean: the record starts in the first foil and the last gap
  // merges with the air of the world, so 2 kFoils - 1 interfaces, each with
  // W / (gamma w_max / 4) photons.
  const double w1 = std::sqrt(ZqPhysicalConstants::kPlasmaCof * foil->GetElectronDensity());
  const double w2 = std::sqrt(ZqPhysicalConstants::kPlasmaCof * air->GetElectronDensity());
  const double perInterface = ZqPhysicalConstants::kFineStructure / 3.0 * (w1 - w2) * (w1 - w2) /
                              (w1 + w2) / (0.25 * std::max(w1, w2));
  Zqcout << "events " << kEvents << ", photons per event " << double(counter.fPhotons) / kEvents
         << " (model mean " << (2 * kFoils - 1) * perInterface << "), mean photon energy "
         << (counter.fPhotons > 0 ? counter.fEnergy / counter.fPhotons * 1e3 : 0.0) << " keV"
         << std::endl;
  return counter.fPhotons > 0 ? 0 : 1;
}
