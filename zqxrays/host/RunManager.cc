#include "zqxrays/host/RunManager.hh"

#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ProcessManager.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunObserver.hh"

#include <CLHEP/Random/Random.h>

ZqRunManager::ZqRunManager()
    : fStepping(ZqTransportationManager::GetTransportationManager()->GetNavigatorForTracking()) {
  fStepping.SetSecondaryHandler([this](std::unique_ptr<ZqTrack> secondary, const ZqStep& step) {
    HandleSecondary(std::move(secondary), step);
  });
  fStepping.SetStepAction([this](const ZqTrack& track, const ZqStep& step) {
    if (fObserver != nullptr) {
      fObserver->UserSteppingAction(track, step);
    }
  });
}

ZqRunManager::~ZqRunManager() = default;

void ZqRunManager::SetWorldVolume(ZqVPhysicalVolume* world) {
  ZqTransportationManager::GetTransportationManager()->GetNavigatorForTracking()->SetWorldVolume(
      world);
}

void ZqRunManager::AddProcess(ZqVProcess* process) {
  fProcesses.push_back(process);
}

void ZqRunManager::SetSeed(long seed) {
  fSeed = seed;
  fHasSeed = true;
}

void ZqRunManager::BeamOn(int numberOfEvents) {
  if (fHasSeed) {
    CLHEP::HepRandom::setTheSeed(fSeed);
  }
  for (int i = 0; i < numberOfEvents; ++i) {
    RunEvent(fEventsDone);
    ++fEventsDone;
  }
}

const std::vector<ZqVProcess*>& ZqRunManager::ProcessesFor(const ZqParticleDefinition* particle) {
  std::unique_ptr<ZqProcessManager>& manager = fManagers[particle];
  if (!manager) {
    manager = std::make_unique<ZqProcessManager>(particle);
    for (ZqVProcess* process : fProcesses) {
      if (process->IsApplicable(*particle)) {
        manager->AddProcess(process);
        process->PreparePhysicsTable(*particle);
        process->BuildPhysicsTable(*particle);
      }
    }
  }
  return manager->GetProcessList();
}

void ZqRunManager::RunEvent(int eventID) {
  fEventID = eventID;
  fNextTrackID = 1;
  if (fObserver != nullptr) {
    fObserver->BeginEvent(eventID);
  }
  auto* particle = new ZqDynamicParticle(fGun.particle, fGun.direction, fGun.kineticEnergy);
  particle->SetPolarization(fGun.polarization);
  auto primary = std::make_unique<ZqTrack>(particle, fGun.time, fGun.position);
  primary->SetTrackID(fNextTrackID++);
  fStack.push_back(std::move(primary));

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
  if (fObserver != nullptr) {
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
  // Photons are not tracked: recorded where they are made, then dropped.
  if (fObserver == nullptr) {
    return;
  }
  const ZqDynamicParticle* photon = secondary->GetDynamicParticle();
  ZqRecordedSecondary record;
  record.eventID = fEventID;
  record.particleName = type->GetParticleName();
  record.kineticEnergy = photon->GetKineticEnergy();
  record.direction = photon->GetMomentumDirection();
  record.polarization = photon->GetPolarization();
  record.position = secondary->GetPosition();
  record.time = secondary->GetGlobalTime();
  record.parentID = secondary->GetParentID();
  record.creatorProcess =
      secondary->GetCreatorProcess() ? secondary->GetCreatorProcess()->GetProcessName() : "";
  record.creatorVolume = step.GetPreStepPoint()->GetPhysicalVolume();
  const CLHEP::Hep3Vector chord = step.GetDeltaPosition();
  record.parentStepDirection = chord.mag2() > 0.0 ? chord.unit() : CLHEP::Hep3Vector();
  record.parentPreStepBeta = step.GetPreStepPoint()->GetBeta();
  record.parentPostStepBeta = step.GetPostStepPoint()->GetBeta();
  record.parentPreStepKineticEnergy = step.GetPreStepPoint()->GetKineticEnergy();
  record.parentMass = fTrack != nullptr ? fTrack->GetDynamicParticle()->GetMass() : 0.0;
  record.parentStepLength = step.GetStepLength();
  fObserver->RecordSecondary(record);
}
