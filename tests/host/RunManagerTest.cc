// A gamma shot by the gun is transported like the gammas of the processes:
// the fraction absorbed in 10 mm of xenon gas against 1 - exp(-mu rho x) with
// xraylib's photo-absorption (scattering left out), below and above the K
// edge; without X-ray transport it crosses the set-up untouched.
#include "zqxrays/host/RunManager.hh"

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <cmath>
#include <string>

namespace {

// Events whose gamma left energy in the layer.
struct AbsorptionCounter : ZqRunObserver {
  void RecordSignals(const ZqDetectorSignals& signals) override {
    absorbed += signals.GetSensitive()[0].photons > 0.0 ? 1 : 0;
  }
  int absorbed = 0;
};

int Absorbed(double keV, bool xrays, int events) {
  static const ZqMaterial* thin = ZqMaterial::BuildElementary(
      "RunManagerTest thin", "H", 1.0e-10 * CLHEP::g / CLHEP::cm3, kStateGas);
  static const ZqMaterial* xenon = ZqMaterial::BuildElementary(
      "RunManagerTest xenon", "Xe", 5.485e-3 * CLHEP::g / CLHEP::cm3, kStateGas);
  ZqLayeredDetector detector(thin, 100.0, 100.0, 100.0, 0.0);
  ZqLogicalVolume* layer = detector.AddLayer("xenon", xenon, 10.0, 100.0, 100.0);
  ZqRunManager run;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.AddSensitiveLayer("xenon", layer);
  ZqTransportSettings settings;
  settings.xrays = xrays;
  settings.compton = settings.rayleigh = ZqScattering::kOff;
  run.SetTransport(settings);
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = ZqGamma::Definition();
  gun.kineticEnergy = keV * 1e-3;
  gun.position = {0, 0, -10};
  AbsorptionCounter counter;
  run.SetObserver(&counter);
  run.SetSeed(7);
  run.BeamOn(events);
  return counter.absorbed;
}

} // namespace

TEST(RunManagerTest, GunGammasAreTransported) {
  const int n = 20000;
  for (double keV : {5.0, 10.0, 30.0, 35.0}) {
    SCOPED_TRACE(std::to_string(keV) + " keV");
    const double p = 1.0 - std::exp(-CS_Photo(54, keV, nullptr) * 5.485e-3 * 1.0);
    EXPECT_NEAR(Absorbed(keV, true, n), n * p, 5.0 * std::sqrt(n * p * (1.0 - p)));
  }
  EXPECT_EQ(Absorbed(10.0, false, 1000), 0);
}
