// XTR in a tracked run of the stand-in host: 2 GeV electrons cross a regular
// radiator (photons counted where they are produced) and then the model of the
// same stack (photons leaving through its exit face), each an air layer that
// is the process's envelope. The photons per event must follow the energy
// tables the host had the processes build, and every photon must start where
// and when its kind says.
#include "support/ConsoleCapture.hh"
#include "support/RadiatorMedia.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/XTRRegularRadModel.hh"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kSpeedOfLight;

class PhotonRecorder : public ZqRunObserver {
public:
  void RecordSecondary(const ZqRecordedSecondary& photon) override {
    fPhotons[photon.CreatorName()].push_back(photon);
  }
  std::map<std::string, std::vector<ZqRecordedSecondary>> fPhotons;
};

// Photons per mm from a process's energy table for a particle of the given
// proton-equivalent kinetic energy: the two bins around it weighted linearly.
double TablePhotonsPerMm(const ZqVXTRenergyLoss& process, double tp) {
  const ZqPhysicsLogVector& grid = *process.GetProtonEnergyGrid();
  const ZqPhysicsTable& table = *process.GetEnergyTable();
  std::size_t upper = 0;
  while (upper < table.size() && grid.Energy(upper) <= tp) {
    ++upper;
  }
  const double t1 = grid.Energy(upper - 1);
  const double t2 = grid.Energy(upper);
  return ((t2 - tp) * (*table(upper - 1))(0) + (tp - t1) * (*table(upper))(0)) / (t2 - t1);
}
} // namespace

TEST(XTRTrackedRunTest, PhotonsPerEventFollowTheTablesAndModelPhotonsStartAtTheExit) {
  constexpr double kLayer = 21.5; // mm, as long as the stack of 100 periods
  constexpr double kGunZ = -400.0;
  constexpr int kEvents = 2000;
  const ZqParticleDefinition* electron = ZqParticleTable::Instance().Find("e-");
  const ZqMaterial* air = Air();
  ZqLayeredDetector detector(air, 500.0, 500.0, 500.0, -100.0);
  ZqLogicalVolume* front = detector.AddLayer("front", air, kLayer, 400.0, 400.0);
  detector.AddLayer("gap", air, 50.0, 400.0, 400.0);
  ZqLogicalVolume* back = detector.AddLayer("back", air, kLayer, 400.0, 400.0);
  const double frontZ = -100.0;
  const double backZ = frontZ + kLayer + 50.0;
  detector.ReleaseLogicalVolume(front);
  detector.ReleaseLogicalVolume(back);
  std::unique_ptr<ZqRegularXTRadiator> radiator;
  std::unique_ptr<ZqXTRRegularRadModel> model;
  {
    ConsoleCapture quiet;
    // Labels of the run's own choosing: names play no part in the physics.
    radiator =
        std::make_unique<ZqRegularXTRadiator>(front, Foil(), air, 0.015, 0.2, 100, "front stack");
    model =
        std::make_unique<ZqXTRRegularRadModel>(back, Foil(), air, 0.015, 0.2, 100, "back stack");
  }
  for (ZqVXTRenergyLoss* process : {static_cast<ZqVXTRenergyLoss*>(radiator.get()),
                                    static_cast<ZqVXTRenergyLoss*>(model.get())}) {
    process->SetVerboseLevel(0);
    process->SetAngleDistribution(true);
  }
  ZqRunManager run;
  run.SetWorldVolume(detector.GetWorldVolume());
  run.AddProcess(radiator.get());
  run.AddProcess(model.get());
  ZqParticleGun& gun = run.GetParticleGun();
  gun.particle = electron;
  gun.kineticEnergy = 2000.0;
  gun.position = CLHEP::Hep3Vector(0.0, 0.0, kGunZ);
  PhotonRecorder recorder;
  run.SetObserver(&recorder);
  run.SetSeed(4321);
  run.BeamOn(kEvents);

  const double mass = electron->GetPDGMass();
  const double tp = kProtonMass / mass * gun.kineticEnergy;
  const double gamma = 1.0 + gun.kineticEnergy / mass;
  const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
  ASSERT_EQ(recorder.fPhotons.size(), 2u);
  for (const ZqVXTRenergyLoss* process : {static_cast<ZqVXTRenergyLoss*>(radiator.get()),
                                          static_cast<ZqVXTRenergyLoss*>(model.get())}) {
    SCOPED_TRACE(process->GetProcessName());
    // A Poisson number of photons per crossing, of mean the layer's length
    // over the table's mean free path.
    const double expected = kLayer * TablePhotonsPerMm(*process, tp);
    ASSERT_GT(expected, 0.3);
    const auto& photons = recorder.fPhotons[process->GetProcessName()];
    const double mean = static_cast<double>(photons.size()) / kEvents;
    EXPECT_NEAR(mean, expected, 5.0 * std::sqrt(expected / kEvents));
    for (const ZqRecordedSecondary& photon : photons) {
      EXPECT_GE(photon.kineticEnergy, 0.001);
      EXPECT_LE(photon.kineticEnergy, 0.0912012);
    }
  }

  // The radiator's photons start on the track inside its layer, when the
  // electron passes there.
  for (const ZqRecordedSecondary& photon : recorder.fPhotons["front stack"]) {
    const CLHEP::Hep3Vector& p = photon.position;
    EXPECT_LT(p.perp(), 1e-9);
    EXPECT_GE(p.z(), frontZ);
    EXPECT_LE(p.z(), frontZ + kLayer);
    EXPECT_NEAR(photon.time, (p.z() - kGunZ) / (beta * kSpeedOfLight), 1e-9);
  }
  // The model's photons start on its exit face, where the line of each
  // photon, drawn back, meets the track inside the layer: as late as the
  // electron reached that point plus the photon's flight from it.
  int tested = 0;
  for (const ZqRecordedSecondary& photon : recorder.fPhotons["back stack"]) {
    const CLHEP::Hep3Vector& p = photon.position;
    const CLHEP::Hep3Vector& d = photon.direction;
    EXPECT_NEAR(p.z(), backZ + kLayer, 1e-9);
    if (d.perp() < 1e-6) {
      continue; // too close to the track to locate the emission point
    }
    const double flight = p.perp() / d.perp();
    const double emissionZ = p.z() - flight * d.z();
    EXPECT_GE(emissionZ, backZ - 1e-6);
    EXPECT_LE(emissionZ, backZ + kLayer + 1e-6);
    EXPECT_NEAR(photon.time, (emissionZ - kGunZ) / (beta * kSpeedOfLight) + flight / kSpeedOfLight,
                1e-6);
    ++tested;
  }
  EXPECT_GT(tested, 0.9 * recorder.fPhotons["back stack"].size());
}
