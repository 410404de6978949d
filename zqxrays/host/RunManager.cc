#include "zqxrays/host/RunManager.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ProcessManager.hh"
#include "zqxrays/binding/process/StepPoint.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/host/RecordedGenstep.hh"
#include "zqxrays/host/RecordedHit.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/host/ionisation/PaiSampler.hh"
#include "zqxrays/host/ionisation/PaiTable.hh"
#include "zqxrays/host/transport/LandauStraggling.hh"
#include "zqxrays/host/transport/OpticalTransport.hh"
#include "zqxrays/host/transport/PhotonTransport.hh"

#include <algorithm>
#include <cmath>

namespace {
// Makes an engine the thread's engine for the lifetime of the object (none:
// the thread's engine stays as it is).
class ThreadEngineScope {
public:
  explicit ThreadEngineScope(CLHEP::HepRandomEngine* engine)
      : fSet(engine != nullptr), fPrevious(fSet ? ZqSetThreadEngine(engine) : nullptr) {}
  // Runs on an exception too, so the thread does not keep an engine whose owner may be gone.
  ~ThreadEngineScope() {
    if (fSet) {
      ZqSetThreadEngine(fPrevious);
    }
  }
  ThreadEngineScope(const ThreadEngineScope&) = delete;
  ThreadEngineScope& operator=(const ThreadEngineScope&) = delete;

private:
  // Declared before fPrevious, whose initialiser reads it; members are initialised in this order.
  bool fSet;
  CLHEP::HepRandomEngine* fPrevious;
};
} // namespace

ZqRunManager::ZqRunManager()
    : fTransportation(ZqTransportationManager::GetTransportationManager()),
      fStepping(fTransportation->GetNavigatorForTracking()) {
  fStepping.SetSecondaryHandler([this](std::unique_ptr<ZqTrack> secondary, const ZqStep& step) {
    HandleSecondary(std::move(secondary), step);
  });
  fStepping.SetPhotonHandler([this](const std::vector<ZqGeneratedPhoton>& photons,
                                    const ZqVProcess& process,
                                    const ZqStep& step) { HandlePhotons(photons, process, step); });
  fStepping.SetGenstepHandler(
      [this](const ZqOpticalGenstep& genstep, const ZqVProcess& process, const ZqStep& step) {
        if (fObserver != nullptr) {
          ZqRecordedGenstep record;
          record.eventID = fEventID;
          record.creatorProcess = process.GetProcessName();
          record.volume = step.GetPreStepPoint()->GetPhysicalVolume();
          record.stepNumber = fTrack != nullptr ? fTrack->GetCurrentStepNumber() : 0;
          record.genstep = genstep;
          fObserver->RecordGenstep(record);
        }
      });
  fStepping.SetStepAction([this](const ZqTrack& track, const ZqStep& step) {
    if (fStraggling) {
      DepositIonisation(track, step);
    }
    if (fObserver != nullptr) {
      fObserver->UserSteppingAction(track, step);
    }
  });
}

// Defaulted here, where the types the header only declares are complete for their unique_ptr
// members.
ZqRunManager::~ZqRunManager() = default;

void ZqRunManager::SetWorldVolume(ZqVPhysicalVolume* world) {
  fWorld = world;
  fPhotonTransport.reset(); // it navigates the world of its making
  fOpticalTransport.reset();
  fTransportation->GetNavigatorForTracking()->SetWorldVolume(world);
}

void ZqRunManager::AddProcess(ZqVProcess* process) {
  process->SetPhotonRecords(true); // optical photons are recorded and killed at birth
  fProcesses.push_back(process);
  fLastPhoton = {}; // a process seen before as unknown may be this one
}

void ZqRunManager::SetSeed(long seed) {
  fSeed = seed;
  fHasSeed = true;
}

void ZqRunManager::SetTransport(const ZqTransportSettings& settings) {
  fTransportSettings = settings;
  fPhotonTransport.reset();
  fOpticalTransport.reset();
}

void ZqRunManager::AddSensitiveLayer(const std::string& name, const ZqLogicalVolume* volume,
                                     const ZqLayerResponse::Settings& settings) {
  const ZqMaterial& material = *volume->GetMaterial();
  std::shared_ptr<const ZqPaiTable> pai;
  if (settings.straggling.value_or(ZqLayerResponse::DefaultStraggling(material)) ==
      ZqLayerResponse::Straggling::kPai) {
    std::shared_ptr<const ZqPaiTable>& table = fPaiTables[&material];
    if (!table) {
      table = std::make_shared<const ZqPaiTable>(
          material, ZqIonisationParameters(&material).GetMeanExcitationEnergy());
    }
    pai = table;
  }
  fSignals.AddSensitive(name, volume,
                        std::make_shared<const ZqLayerResponse>(material, settings, pai));
}

void ZqRunManager::AddPhotodetectorLayer(const std::string& name, const ZqLogicalVolume* volume) {
  fSignals.AddPhotodetector(name, volume);
}

void ZqRunManager::AddOpticalSurface(const ZqLogicalVolume* layer, ZqOpticalSurfaces::Face face,
                                     const ZqOpticalSurface& surface) {
  fSurfaces.Add(layer, face, surface);
  fOpticalTransport.reset();
}

// Numbers go on from the count of events done: after 10 events, BeamOn(5) runs 10 to 14. Events
// run through RunEvents count as well, whatever their numbers.
void ZqRunManager::BeamOn(int numberOfEvents) {
  RunEvents(fEventsDone, numberOfEvents);
}

void ZqRunManager::StartRun() {
  if (!fPhotonTransport && fTransportSettings.xrays) {
    fPhotonTransport = std::make_unique<ZqPhotonTransport>(fWorld, fTransportSettings, fSignals);
  }
  if (!fOpticalTransport && fTransportSettings.optical) {
    fOpticalTransport =
        std::make_unique<ZqOpticalTransport>(fWorld, fTransportSettings, fSurfaces, fSignals);
  }
  if (!fSignals.GetSensitive().empty() && !fStraggling) {
    fStraggling = std::make_unique<ZqLandauStraggling>();
  }
}

void ZqRunManager::RunEvents(int first, int count, const std::function<void()>& eventDone) {
  StartRun();
  // Covers the whole loop and gives the thread its former engine back on return. Without a seed it
  // does nothing.
  const ThreadEngineScope engine(fHasSeed ? &fEventEngine.GetEngine() : nullptr);
  for (int i = 0; i < count; ++i) {
    const int eventID = first + i;
    if (fHasSeed) {
      // Restarting the stream before each event makes its numbers independent of how many the
      // previous event drew.
      fEventEngine.StartEvent(static_cast<std::uint64_t>(fSeed),
                              static_cast<std::uint64_t>(eventID));
    }
    RunEvent(eventID);
    // Counted before the callback, which therefore sees this event as done.
    ++fEventsDone;
    if (eventDone) {
      eventDone();
    }
  }
}

void ZqRunManager::PrepareParticle(const ZqParticleDefinition* particle) {
  if (particle != nullptr) {
    ProcessesFor(particle);
  }
}

std::unique_ptr<ZqRunManager> ZqRunManager::MakeWorker(std::string& error) const {
  auto worker = std::make_unique<ZqRunManager>();
  if (worker->fTransportation == fTransportation) {
    error = "a worker run manager must be made on another thread than its master";
    return nullptr;
  }
  worker->fTransportation->SetWorldField(fTransportation->GetFieldManager()->GetDetectorField());
  worker->SetWorldVolume(fTransportation->GetNavigatorForTracking()->GetWorldVolume());
  worker->fGun = fGun;
  worker->fHasSeed = fHasSeed;
  worker->fSeed = fSeed;
  worker->fStepping.TakeSettingsOf(fStepping);
  worker->fTransportSettings = fTransportSettings;
  worker->fSignals = fSignals;
  worker->fSignals.Clear();
  worker->fSurfaces = fSurfaces;
  for (const ZqVProcess* process : fProcesses) {
    std::unique_ptr<ZqVProcess> clone = process->CloneForWorker();
    if (!clone) {
      error = "the process \"" + process->GetProcessName() + "\" cannot run on several threads";
      return nullptr;
    }
    if (fXTRProcesses.count(process) > 0) {
      worker->MarkXTRProcess(clone.get());
    }
    worker->AddProcess(clone.get());
    worker->fOwnedProcesses.push_back(std::move(clone));
  }
  return worker;
}

const std::vector<ZqVProcess*>& ZqRunManager::ProcessesFor(const ZqParticleDefinition* particle) {
  std::unique_ptr<ZqProcessManager>& manager = fManagers[particle];
  if (!manager) {
    manager = std::make_unique<ZqProcessManager>(particle);
    for (ZqVProcess* process : fProcesses) {
      if (process->IsApplicable(*particle)) {
        manager->AddProcess(process);
        process->PreparePhysicsTable(*particle);
        BuildOrRetrieveTables(*process, *particle, fTableCacheDirectory);
      }
    }
  }
  return manager->GetProcessList();
}

void ZqRunManager::BuildOrRetrieveTables(ZqVProcess& process, const ZqParticleDefinition& particle,
                                         const std::string& cacheDirectory) {
  if (cacheDirectory.empty()) {
    process.BuildPhysicsTable(particle);
  } else if (!process.RetrievePhysicsTable(&particle, cacheDirectory, false)) {
    process.BuildPhysicsTable(particle);
    process.StorePhysicsTable(&particle, cacheDirectory, false);
  }
}

void ZqRunManager::RunEvent(int eventID) {
  fEventID = eventID;
  fNextTrackID = 1;
  fSignals.Clear();
  if (fObserver != nullptr) {
    fObserver->BeginEvent(eventID);
  }
  if (fGun.particle == ZqGamma::Definition() && fPhotonTransport &&
      fPhotonTransport->Follows(fGun.particle)) {
    // A primary gamma is transported like the gammas the processes make.
    ++fNextTrackID;
    fPhotonTransport->Transport(fGun.particle, fGun.position, fGun.direction, fGun.kineticEnergy,
                                false);
  } else {
    auto* particle = new ZqDynamicParticle(fGun.particle, fGun.direction, fGun.kineticEnergy);
    particle->SetPolarization(fGun.polarization);
    auto primary = std::make_unique<ZqTrack>(particle, fGun.time, fGun.position);
    primary->SetTrackID(fNextTrackID++);
    fStack.push_back(std::move(primary));
  }

  while (!fStack.empty()) {
    std::unique_ptr<ZqTrack> track = std::move(fStack.back());
    fStack.pop_back();
    // Secondaries made while tracking land above this mark; a suspended track
    // goes back below them, so that they are tracked before it resumes.
    const std::size_t mark = fStack.size();
    fTrack = track.get();
    const ZqTrackStatus status =
        fStepping.ProcessTrack(*track, ProcessesFor(track->GetDefinition()));
    fTrack = nullptr;
    if (status == fSuspend) {
      fStack.insert(fStack.begin() + static_cast<std::ptrdiff_t>(mark), std::move(track));
    }
  }
  ReadOutCharges();
  if (fOpticalTransport) {
    if (fObserver != nullptr) {
      fObserver->RecordOpticalTransport(fOpticalTransport->GetCounts());
    }
    fOpticalTransport->ClearCounts();
  }
  if (fObserver != nullptr) {
    if (!fSignals.Empty()) {
      fObserver->RecordSignals(fSignals);
    }
    fObserver->EndEvent(eventID);
  }
}

void ZqRunManager::HandleSecondary(std::unique_ptr<ZqTrack> secondary, const ZqStep& step) {
  const ZqParticleDefinition* type = secondary->GetDefinition();
  if (type != ZqOpticalPhoton::Definition() && type != ZqGamma::Definition()) {
    secondary->SetTrackID(fNextTrackID++);
    fStack.push_back(std::move(secondary));
    return;
  }
  // Photons are not tracked by the stepping loop: recorded where they are
  // made, then followed by the photon transport or dropped.
  if (fObserver != nullptr) {
    RecordPhoton(type, *secondary, step);
  }
  if (type == ZqOpticalPhoton::Definition() && fOpticalTransport) {
    const ZqDynamicParticle* photon = secondary->GetDynamicParticle();
    TransportOptical({photon->GetKineticEnergy(), photon->GetMomentumDirection(),
                      photon->GetPolarization(), secondary->GetPosition(),
                      secondary->GetGlobalTime()},
                     secondary->GetParentID());
    return;
  }
  if (fPhotonTransport && fPhotonTransport->Follows(type)) {
    const bool xtr = fXTRProcesses.count(secondary->GetCreatorProcess()) > 0;
    fPhotonTransport->Transport(type, secondary->GetPosition(), secondary->GetMomentumDirection(),
                                secondary->GetKineticEnergy(), xtr);
  }
}

void ZqRunManager::RecordPhoton(const ZqParticleDefinition* type, const ZqTrack& secondary,
                                const ZqStep& step) {
  const ZqDynamicParticle* photon = secondary.GetDynamicParticle();
  ZqRecordedSecondary record =
      StepRecord(type, secondary.GetCreatorProcess(), secondary.GetParentID(), step);
  record.kineticEnergy = photon->GetKineticEnergy();
  record.direction = photon->GetMomentumDirection();
  record.polarization = photon->GetPolarization();
  record.position = secondary.GetPosition();
  record.time = secondary.GetGlobalTime();
  fObserver->RecordSecondary(record);
}

void ZqRunManager::HandlePhotons(const std::vector<ZqGeneratedPhoton>& photons,
                                 const ZqVProcess& process, const ZqStep& step) {
  const ZqParticleDefinition* type = ZqOpticalPhoton::Definition();
  if (fObserver != nullptr) {
    const int parentID = fTrack != nullptr ? fTrack->GetTrackID() : 0;
    fObserver->RecordPhotons({StepRecord(type, &process, parentID, step), &photons});
  }
  if (fOpticalTransport) {
    const int parentID = fTrack != nullptr ? fTrack->GetTrackID() : 0;
    for (const ZqGeneratedPhoton& photon : photons) {
      TransportOptical(photon, parentID);
    }
  } else if (fPhotonTransport && fPhotonTransport->Follows(type)) {
    const bool xtr = fXTRProcesses.count(&process) > 0;
    for (const ZqGeneratedPhoton& photon : photons) {
      fPhotonTransport->Transport(type, photon.position, photon.direction, photon.energy, xtr);
    }
  }
}

void ZqRunManager::TransportOptical(const ZqGeneratedPhoton& photon, int parentID) {
  ZqRecordedHit hit;
  if (fOpticalTransport->Transport(
          {photon.position, photon.direction, photon.polarization, photon.energy, photon.time},
          hit) &&
      fObserver != nullptr) {
    hit.eventID = fEventID;
    hit.parentID = parentID;
    fObserver->RecordHit(hit);
  }
}

ZqRecordedSecondary ZqRunManager::StepRecord(const ZqParticleDefinition* type,
                                             const ZqVProcess* creator, int parentID,
                                             const ZqStep& step) {
  const ZqStepPoint& pre = *step.GetPreStepPoint();
  ZqRecordedSecondary record;
  record.eventID = fEventID;
  record.particle = type;
  record.parentID = parentID;
  record.creatorProcess = creator;
  // The photons of a step come from one process, mostly, and share its chord:
  // both are resolved once.
  if (creator != fLastPhoton.creator) {
    const auto it = std::find(fProcesses.begin(), fProcesses.end(), creator);
    fLastPhoton.creator = creator;
    fLastPhoton.creatorIndex =
        it != fProcesses.end() ? static_cast<int>(it - fProcesses.begin()) : -1;
  }
  record.creatorIndex = fLastPhoton.creatorIndex;
  record.creatorVolume = pre.GetPhysicalVolume();
  const CLHEP::Hep3Vector chord = step.GetDeltaPosition();
  if (chord != fLastPhoton.chord) {
    fLastPhoton.chord = chord;
    fLastPhoton.stepDirection = chord.mag2() > 0.0 ? chord.unit() : CLHEP::Hep3Vector();
  }
  record.parentStepDirection = fLastPhoton.stepDirection;
  record.parentPreStepBeta = pre.GetBeta();
  record.parentPostStepBeta = step.GetPostStepPoint()->GetBeta();
  record.parentPreStepKineticEnergy = pre.GetKineticEnergy();
  record.parentMass = fTrack != nullptr ? fTrack->GetDynamicParticle()->GetMass() : 0.0;
  record.parentStepLength = step.GetStepLength();
  return record;
}

void ZqRunManager::DepositIonisation(const ZqTrack& track, const ZqStep& step) {
  const ZqStepPoint& pre = *step.GetPreStepPoint();
  const ZqVPhysicalVolume* volume = pre.GetPhysicalVolume();
  const ZqParticleDefinition* particle = track.GetDefinition();
  if (step.GetStepLength() <= 0.0 || volume == nullptr || pre.GetMaterial() == nullptr ||
      particle->GetPDGCharge() == 0.0) {
    return;
  }
  ZqDetectorSignals::Sensitive* layer = fSignals.FindSensitive(volume->GetLogicalVolume());
  if (layer == nullptr || !layer->response) {
    return;
  }
  const ZqLayerResponse& response = *layer->response;
  const double energy = pre.GetKineticEnergy();
  const double meanLoss = fStepping.GetStepCollisionLoss();
  if (step.GetPostStepPoint()->GetKineticEnergy() <= 0.0) {
    // The end of the range: what was left of the energy stays in the layer,
    // but for the delta electrons that leave it.
    layer->ionisation += fStraggling->MeanDeposit(particle, energy, pre.GetMaterial(), meanLoss,
                                                  response.GetDeltaCut());
    return;
  }
  const double mass = particle->GetPDGMass();
  const double betaGamma = std::sqrt(energy * (energy + 2.0 * mass)) / mass;
  const ZqPaiTable* pai = response.GetPaiTable();
  if (pai == nullptr || !(betaGamma >= ZqPaiTable::kMinBetaGamma)) {
    layer->ionisation +=
        fStraggling->SampleDeposit(particle, energy, pre.GetMaterial(), step.GetStepLength(),
                                   meanLoss, response.GetDeltaCut());
    return;
  }
  const ZqLandauStraggling::Parameters p = fStraggling->Compute(
      particle, energy, pre.GetMaterial(), step.GetStepLength(), response.GetDeltaCut());
  ZqPaiSampler::Step paiStep;
  paiStep.betaGamma = betaGamma;
  paiStep.chargeSquared = particle->GetPDGCharge() * particle->GetPDGCharge();
  paiStep.length = step.GetStepLength();
  paiStep.cut = p.cut;
  paiStep.tmax = p.tmax;
  paiStep.spinZero = mass > 2.0 * ZqPhysicalConstants::kElectronMass;
  layer->ionisation += std::min(ZqPaiSampler(*pai)(paiStep, ZqThreadEngine()).energy, energy);
}

void ZqRunManager::ReadOutCharges() {
  for (ZqDetectorSignals::Sensitive& layer : fSignals.GetSensitive()) {
    const ZqChamberReadout* readout = layer.response ? layer.response->GetReadout() : nullptr;
    if (readout != nullptr) {
      layer.charge = (*readout)(layer.ionisation + layer.photons, ZqThreadEngine());
      layer.chargeEnergy = readout->EnergyEquivalent(layer.charge);
    }
  }
}
