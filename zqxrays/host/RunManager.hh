// Runs events in the stand-in host. It owns none of the geometry or the
// processes: it is given a world volume, processes (registered once, in order)
// and a particle gun.
//
// Per event: the primary (track ID 1) is tracked; secondaries go on a stack
// (LIFO) and are tracked in turn, a suspended track waits below its
// secondaries. Optical photons and gammas are not tracked by the stepping
// loop: they are recorded with the observer where they are created, then
// followed by the host's photon transport when the transport settings ask for
// it (ZqPhotonTransport for gammas, ZqOpticalTransport for optical photons,
// whose detected photons go to the observer as hits), and dropped otherwise.
// So the processes are asked for photon records instead of optical-photon
// tracks (ZqVProcess::SetPhotonRecords): the photons of a DoIt go to the
// observer together (RecordPhotons), with what they share resolved once.
// In sensitive layers each step of a charged particle deposits an energy drawn
// as the layer's response says (ZqLayerResponse: the photo-absorption
// ionisation model or Landau-Vavilov-Bohr straggling about the step's mean
// collision loss, ZqSteppingManager::GetStepCollisionLoss, restricted to the
// transfers that stay in the layer; the step that ends the particle's range
// deposits that mean whole); at every event's end a layer with a
// read-out turns its deposit into a charge (ZqChamberReadout) and the signals
// of the read-out layers (ZqDetectorSignals) go to the observer. A primary
// gamma is followed by the photon transport when it follows gammas, like the
// photons the processes make, and is not stepped.
// A process is attached to a particle type the first time that type is
// tracked (or PrepareParticle asks for it): if IsApplicable,
// PreparePhysicsTable and BuildPhysicsTable are called once for it. With a
// table cache folder, RetrievePhysicsTable is asked first, and a process that
// had to build its tables stores them there (a worker's processes, which share
// the tables of their masters, neither retrieve nor store).
//
// Random numbers: with a seed set, every event draws from a stream of its own,
// started from the seed and the event's number alone (ZqEventEngine, made the
// thread's engine while events run), so that event k is the same whether it
// runs alone, after other events, or on another thread. Without a seed the
// events draw one after another from the thread's engine (ZqFlatRandom).
//
// Threads: a run manager, with its stepping manager and observer, runs on one
// thread: the one that constructed it, whose navigator it steps with. For
// another thread, MakeWorker (called on that thread) gives a run manager of
// the same set-up with instances of the processes of its own; ZqThreadedRun
// runs a range of events that way on several threads.
#pragma once

#include "zqxrays/binding/numerics/EventEngine.hh"
#include "zqxrays/host/ParticleGun.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/SteppingManager.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/host/transport/LayerResponse.hh"
#include "zqxrays/host/transport/OpticalSurfaces.hh"
#include "zqxrays/host/transport/TransportSettings.hh"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct ZqGeneratedPhoton;
class ZqLandauStraggling;
class ZqLogicalVolume;
class ZqMaterial;
class ZqPaiTable;
class ZqOpticalTransport;
class ZqParticleDefinition;
class ZqPhotonTransport;
class ZqProcessManager;
class ZqRunObserver;
class ZqTrack;
class ZqTransportationManager;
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
  const ZqParticleGun& GetParticleGun() const { return fGun; }
  // Not owned; may be null.
  void SetObserver(ZqRunObserver* observer) { fObserver = observer; }
  void SetSeed(long seed);
  bool HasSeed() const { return fHasSeed; }
  // Folder of the physics tables kept between runs; empty (the default): none.
  void SetTableCacheDirectory(std::string directory) {
    fTableCacheDirectory = std::move(directory);
  }
  // Builds a process's tables for a particle type, or takes them from the
  // folder of tables kept between runs (empty: none), where the tables it had
  // to build are then kept.
  static void BuildOrRetrieveTables(ZqVProcess& process, const ZqParticleDefinition& particle,
                                    const std::string& cacheDirectory);
  ZqSteppingManager& GetSteppingManager() { return fStepping; }
  // Photon transport; set before BeamOn.
  void SetTransport(const ZqTransportSettings& settings);
  // Read-out layers, by name and logical volume; added before BeamOn. A
  // sensitive layer's response is built here from its volume's material
  // (with the PAI table of that material, built once for all its layers):
  // throws std::invalid_argument when the settings cannot be met (no
  // photo-absorption data for PAI, a read-out setting out of range).
  void AddSensitiveLayer(const std::string& name, const ZqLogicalVolume* volume,
                         const ZqLayerResponse::Settings& settings = {});
  void AddPhotodetectorLayer(const std::string& name, const ZqLogicalVolume* volume);
  // A finish of a layer's face for the optical photons; added before BeamOn.
  void AddOpticalSurface(const ZqLogicalVolume* layer, ZqOpticalSurfaces::Face face,
                         const ZqOpticalSurface& surface);
  // Photons of this process count as XTR photons when they are absorbed in a
  // sensitive layer.
  void MarkXTRProcess(const ZqVProcess* process) { fXTRProcesses.insert(process); }

  // Runs the next events: numbers GetNumberOfEventsDone() on.
  void BeamOn(int numberOfEvents);
  // Runs events first to first + count - 1 (count >= 0), calling eventDone (if
  // set) after each.
  void RunEvents(int first, int count, const std::function<void()>& eventDone = {});
  int GetNumberOfEventsDone() const { return fEventsDone; }

  // Attaches the processes to a particle type now, building their tables, as
  // the first track of that type would (nothing for a type already attached).
  void PrepareParticle(const ZqParticleDefinition* particle);

  // A run manager for the calling thread, which must not be the one of this
  // run manager: the same world, world field, gun, seed and step limit, and an
  // instance of every process made by its CloneForWorker and owned by the new
  // run manager. Null, with the reason in `error`, when a process cannot be
  // cloned. This run manager and its processes must outlive the new one; call
  // PrepareParticle first so that the tables are built once, here.
  std::unique_ptr<ZqRunManager> MakeWorker(std::string& error) const;

private:
  // Makes the photon transport and the straggling the settings ask for, once.
  void StartRun();
  void RunEvent(int eventID);
  void HandleSecondary(std::unique_ptr<ZqTrack> secondary, const ZqStep& step);
  const std::vector<ZqVProcess*>& ProcessesFor(const ZqParticleDefinition* particle);
  void RecordPhoton(const ZqParticleDefinition* type, const ZqTrack& secondary, const ZqStep& step);
  // The photon records of a DoIt of `process`: to the observer, then to the transport.
  void HandlePhotons(const std::vector<ZqGeneratedPhoton>& photons, const ZqVProcess& process,
                     const ZqStep& step);
  // Follows an optical photon of track `parentID` with the optical transport;
  // a detected one goes to the observer as a hit.
  void TransportOptical(const ZqGeneratedPhoton& photon, int parentID);
  // What the photons of a step share: all but their own energy, directions,
  // position and time.
  ZqRecordedSecondary StepRecord(const ZqParticleDefinition* type, const ZqVProcess* creator,
                                 int parentID, const ZqStep& step);
  void DepositIonisation(const ZqTrack& track, const ZqStep& step);
  // The charges of the layers with a read-out, from their event's deposits.
  void ReadOutCharges();

  ZqTransportationManager* fTransportation; // of the constructing thread
  ZqSteppingManager fStepping;
  ZqParticleGun fGun;
  ZqRunObserver* fObserver = nullptr;
  std::vector<ZqVProcess*> fProcesses;
  std::map<const ZqParticleDefinition*, std::unique_ptr<ZqProcessManager>> fManagers;
  std::vector<std::unique_ptr<ZqVProcess>> fOwnedProcesses; // a worker's instances
  std::vector<std::unique_ptr<ZqTrack>> fStack;
  const ZqTrack* fTrack = nullptr; // the track being stepped, parent of new secondaries
  // Of the last photon recorded: its process and that process's place among
  // fProcesses (-1: none, or not there), its step's chord and the unit vector
  // of that chord (zero for a chord of no length).
  struct LastPhoton {
    const ZqVProcess* creator = nullptr;
    int creatorIndex = -1;
    CLHEP::Hep3Vector chord;
    CLHEP::Hep3Vector stepDirection;
  };
  LastPhoton fLastPhoton;
  int fEventID = 0;
  int fNextTrackID = 1;
  int fEventsDone = 0;
  ZqTransportSettings fTransportSettings;
  std::set<const ZqVProcess*> fXTRProcesses;
  ZqDetectorSignals fSignals;
  std::unique_ptr<ZqPhotonTransport> fPhotonTransport; // made by StartRun
  ZqOpticalSurfaces fSurfaces;
  std::unique_ptr<ZqOpticalTransport> fOpticalTransport; // made by StartRun
  std::unique_ptr<ZqLandauStraggling> fStraggling;       // made by StartRun with sensitive layers
  std::map<const ZqMaterial*, std::shared_ptr<const ZqPaiTable>> fPaiTables; // of the master
  ZqVPhysicalVolume* fWorld = nullptr;
  bool fHasSeed = false;
  long fSeed = 0;
  std::string fTableCacheDirectory;
  ZqEventEngine fEventEngine; // with a seed: the engine of the events
};
