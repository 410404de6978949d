// A gamma shot by the gun is transported like the gammas of the processes:
// the fraction absorbed in 10 mm of xenon gas against 1 - exp(-mu rho x) with
// xraylib's photo-absorption (scattering left out), below and above the K
// edge; without X-ray transport it crosses the set-up untouched. A sensitive
// layer keeps only the transfers whose delta electron stays in it.
#include "zqxrays/host/RunManager.hh"

#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <algorithm>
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

// 2 GeV/c pions through 30 mm of Xe/CO2 85/15: with either straggling model
// no deposit comes near 1 MeV (a delta electron of 1 MeV runs about a metre in
// the gas; once 984 of 10^6 events put more than 1 MeV there), and the mean
// is the stopping power restricted to the transfers below the energy whose
// electron range is 30 mm, times 30 mm.
TEST(RunManagerTest, SensitiveLayersKeepTheTransfersThatStayInThem) {
  static const ZqMaterial* thin = ZqMaterial::BuildElementary(
      "RunManagerTest thin", "H", 1.0e-10 * CLHEP::g / CLHEP::cm3, kStateGas);
  static const ZqMaterial* gas = ZqMaterial::BuildFromFormula(
      "RunManagerTest Xe/CO2", "Xe17C3O6", 4.94e-3 * CLHEP::g / CLHEP::cm3, kStateGas);
  const ZqParticleDefinition* pion = ZqPionMinus::Definition();
  const double energy = std::hypot(2000.0, pion->GetPDGMass()) - pion->GetPDGMass();
  const double cut = ZqLayerResponse::ElectronEnergyOfRange(*gas, 30.0);
  const double expected =
      ZqStoppingPower(pion, ZqIonisationParameters(gas)).RestrictedCollisionDEDX(energy, cut) *
      30.0;
  struct Deposits : ZqRunObserver {
    void RecordSignals(const ZqDetectorSignals& signals) override {
      const double deposit = signals.GetSensitive()[0].ionisation;
      sum += deposit;
      largest = std::max(largest, deposit);
    }
    double sum = 0.0, largest = 0.0;
  };
  for (const auto straggling :
       {ZqLayerResponse::Straggling::kPai, ZqLayerResponse::Straggling::kLandau}) {
    SCOPED_TRACE(straggling == ZqLayerResponse::Straggling::kPai ? "pai" : "landau");
    ZqLayeredDetector detector(thin, 100.0, 100.0, 100.0, 0.0);
    ZqLogicalVolume* layer = detector.AddLayer("chamber", gas, 30.0, 100.0, 100.0);
    ZqRunManager run;
    run.SetWorldVolume(detector.GetWorldVolume());
    ZqLayerResponse::Settings settings;
    settings.straggling = straggling;
    settings.thickness = 30.0;
    run.AddSensitiveLayer("chamber", layer, settings);
    ZqParticleGun& gun = run.GetParticleGun();
    gun.particle = pion;
    gun.kineticEnergy = energy;
    gun.position = {0, 0, -10};
    Deposits deposits;
    run.SetObserver(&deposits);
    run.SetSeed(11);
    const int n = 20000;
    run.BeamOn(n);
    EXPECT_LT(deposits.largest, 0.3);
    EXPECT_NEAR(deposits.sum / n, expected, 0.02 * expected);
  }
}
