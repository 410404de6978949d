// Runs events in the stand-in host. It owns none of the geometry or the
// processes: it is given a world volume, processes (registered once, in order)
// and a particle gun.
//
// Per event: the primary (track ID 1) is tracked; secondaries go on a stack
// (LIFO) and are tracked in turn, a suspended track waits below its
// secondaries. Optical photons and gammas are not tracked by the stepping
// loop: they are recorded with the observer where they are created, then
// followed by the host's photon transport when the transport settings ask for
// it (ZqPhotonTransport), and dropped otherwise.
// In sensitive layers each step of a charged particle deposits an energy drawn
// from the Landau-Vavilov distribution (ZqLandauStraggling); the signals of
// the read-out layers (ZqDetectorSignals) go to the observer at every event's
// end.
// A process is attached to a particle type the first time that type is
// tracked: if IsApplicable, PreparePhysicsTable and BuildPhysicsTable are
// called once for it. With a table cache folder, RetrievePhysicsTable is asked
// first, and a process that had to build its tables stores them there.
// With a seed set, BeamOn seeds CLHEP's static engine with it once at its
// start, so that a run is reproducible.
#pragma once

#include "zqxrays/host/ParticleGun.hh"
#include "zqxrays/host/SteppingManager.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/host/transport/TransportSettings.hh"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ZqLandauStraggling;
class ZqLogicalVolume;
class ZqParticleDefinition;
class ZqPhotonTransport;
class ZqProcessManager;
class ZqRunObserver;
class ZqTrack;
class ZqVPhysicalVolume;
class ZqVProcess;

class ZqRunManager {
public:
  ZqRunManager();
  ~ZqRunManager();
  ZqRunManager(const ZqRunManager&) = delete;
  ZqRunManager& operator=(const ZqRunManager&) = delete;

  // Also the world of the tracking navigator.
  void SetWorldVolume(ZqVPhysicalVolume* world);
  // Not owned; the order of registration is the order of the DoIts.
  void AddProcess(ZqVProcess* process);
  ZqParticleGun& GetParticleGun() { return fGun; }
  // Not owned; may be null.
  void SetObserver(ZqRunObserver* observer) { fObserver = observer; }
  void SetSeed(long seed);
  // Folder of the physics tables kept between runs; empty (the default): none.
  void SetTableCacheDirectory(std::string directory) {
    fTableCacheDirectory = std::move(directory);
  }
  ZqSteppingManager& GetSteppingManager() { return fStepping; }
  // Photon transport; set before BeamOn.
  void SetTransport(const ZqTransportSettings& settings) { fTransportSettings = settings; }
  // Read-out layers, by name and logical volume; added before BeamOn.
  void AddSensitiveLayer(const std::string& name, const ZqLogicalVolume* volume);
  void AddPhotodetectorLayer(const std::string& name, const ZqLogicalVolume* volume);
  const ZqDetectorSignals& GetSignals() const { return fSignals; }
  // Photons of this process count as XTR photons when they are absorbed in a
  // sensitive layer.
  void MarkXTRProcess(const ZqVProcess* process) { fXTRProcesses.insert(process); }

  void BeamOn(int numberOfEvents);
  int GetNumberOfEventsDone() const { return fEventsDone; }

private:
  void RunEvent(int eventID);
  void HandleSecondary(std::unique_ptr<ZqTrack> secondary, const ZqStep& step);
  const std::vector<ZqVProcess*>& ProcessesFor(const ZqParticleDefinition* particle);
  void RecordPhoton(const ZqTrack& secondary, const ZqStep& step);
  void DepositIonisation(const ZqTrack& track, const ZqStep& step);

  ZqSteppingManager fStepping;
  ZqParticleGun fGun;
  ZqRunObserver* fObserver = nullptr;
  std::vector<ZqVProcess*> fProcesses;
  std::map<const ZqParticleDefinition*, std::unique_ptr<ZqProcessManager>> fManagers;
  std::vector<std::unique_ptr<ZqTrack>> fStack;
  const ZqTrack* fTrack = nullptr; // the track being stepped, parent of new secondaries
  int fEventID = 0;
  int fNextTrackID = 1;
  int fEventsDone = 0;
  ZqTransportSettings fTransportSettings;
  std::set<const ZqVProcess*> fXTRProcesses;
  ZqDetectorSignals fSignals;
  std::unique_ptr<ZqPhotonTransport> fPhotonTransport; // made by BeamOn
  std::unique_ptr<ZqLandauStraggling> fStraggling;     // made by BeamOn with sensitive layers
  ZqVPhysicalVolume* fWorld = nullptr;
  bool fHasSeed = false;
  long fSeed = 0;
  std::string fTableCacheDirectory;
};
