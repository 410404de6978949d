// One step of a track: its two end points, its length and the energy it left,
// and the host's receiver of secondaries handed over in batches while a DoIt
// runs (ZqParticleChange::DeclareSecondaries).
#pragma once

#include "zqxrays/binding/process/StepPoint.hh"

#include <functional>
#include <memory>
#include <vector>

struct ZqGeneratedPhoton;
class ZqTrack;

class ZqStep {
public:
  // Takes the secondaries of the batch, leaving the vector empty.
  using SecondaryBatchHandler = std::function<void(std::vector<std::unique_ptr<ZqTrack>>& batch)>;
  // Takes the photon records of the batch (ZqParticleChange::AddPhoton); the
  // particle change clears them after.
  using PhotonBatchHandler = std::function<void(const std::vector<ZqGeneratedPhoton>& batch)>;

  ZqStepPoint* GetPreStepPoint() { return &fPre; }
  const ZqStepPoint* GetPreStepPoint() const { return &fPre; }
  ZqStepPoint* GetPostStepPoint() { return &fPost; }
  const ZqStepPoint* GetPostStepPoint() const { return &fPost; }

  double GetStepLength() const { return fLength; }
  void SetStepLength(double length) { fLength = length; }
  // Energy deposited along the step (MeV), in total and of it the non-ionising part.
  double GetTotalEnergyDeposit() const { return fTotalDeposit; }
  void SetTotalEnergyDeposit(double energy) { fTotalDeposit = energy; }
  void AddTotalEnergyDeposit(double energy) { fTotalDeposit += energy; }
  double GetNonIonizingEnergyDeposit() const { return fNonIonizingDeposit; }
  void SetNonIonizingEnergyDeposit(double energy) { fNonIonizingDeposit = energy; }
  CLHEP::Hep3Vector GetDeltaPosition() const { return fPost.GetPosition() - fPre.GetPosition(); }
  // Set by a host that takes a step's secondaries in batches; empty (the
  // default) when it takes them only from the particle change a DoIt returns.
  void SetSecondaryBatchHandler(SecondaryBatchHandler handler) {
    fBatchHandler = std::move(handler);
  }
  const SecondaryBatchHandler& GetSecondaryBatchHandler() const { return fBatchHandler; }
  // The same for the photon records of a host that takes them.
  void SetPhotonBatchHandler(PhotonBatchHandler handler) {
    fPhotonBatchHandler = std::move(handler);
  }
  const PhotonBatchHandler& GetPhotonBatchHandler() const { return fPhotonBatchHandler; }

private:
  ZqStepPoint fPre;
  ZqStepPoint fPost;
  double fLength = 0.0;
  double fTotalDeposit = 0.0;
  double fNonIonizingDeposit = 0.0;
  SecondaryBatchHandler fBatchHandler;
  PhotonBatchHandler fPhotonBatchHandler;
};
