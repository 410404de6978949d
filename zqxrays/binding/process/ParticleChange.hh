// What a process proposes after acting on a track: the particle's new energy,
// direction, status and local deposit, and the secondary tracks it created.
// The record owns its secondaries until the host takes them.
//
// The secondaries of one step are held in memory together, so their number is
// bounded: a declaration beyond GetMaxSecondariesPerStep() (by default
// kDefaultMaxSecondariesPerStep, about 200 bytes per photon held) is a fatal
// report naming the count and the bound, and the step then gets no secondaries.
// The host may set another bound. A step may make more when its host takes
// them in batches (ZqStep::SetSecondaryBatchHandler): DeclareSecondaries then
// holds at most the bound at once and hands each full batch over as
// AddSecondary fills it.
//
// A process that hands the generation of its photons to the host (genstep
// mode of the optical processes) adds generation records instead of photon
// tracks: one record per step, whatever its number of photons.
//
// A host that records every optical photon where it is made and tracks none
// asks the processes for photon records instead of tracks
// (ZqVProcess::SetPhotonRecords): the optical processes then add each photon
// as a ZqGeneratedPhoton, which is an optical photon of the current track's
// step, made by the process, without a track, a dynamic particle or a
// touchable of its own. Photon records count among the declared secondaries
// and are handed over in batches as tracks are (the step's photon batch
// handler).
#pragma once

#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/OpticalGenstep.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Types.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <memory>
#include <vector>

class ZqDynamicParticle;

class ZqParticleChange {
public:
  ZqParticleChange();
  ~ZqParticleChange();
  ZqParticleChange(const ZqParticleChange&) = delete;
  ZqParticleChange& operator=(const ZqParticleChange&) = delete;

  // Starts a new proposal from the track's present state, with no secondaries.
  void Initialize(const ZqTrack& track);

  static constexpr int kDefaultMaxSecondariesPerStep = 10000000;
  // The bound on the secondaries declared for one step, for every particle change.
  static void SetMaxSecondariesPerStep(int n);
  static int GetMaxSecondariesPerStep();

  // Declares how many secondaries follow; drops a list not yet taken. A number
  // beyond the bound is reported (fatal, "pc003"); if the handler absorbs the
  // report, the step gets no secondaries and those added are dropped silently.
  void SetNumberOfSecondaries(int n);
  // Declares n secondaries of the step: as SetNumberOfSecondaries within the
  // bound; beyond it, when the step's host takes batches, in batches of at most
  // the bound each (the last one held until the host takes the particle
  // change). False, with nothing declared and nothing reported, when n exceeds
  // the bound and the host takes no batches: the caller reports the cause.
  bool DeclareSecondaries(int n, const ZqStep& step);
  // Tracks and photon records.
  int GetNumberOfSecondaries() const {
    return static_cast<int>(fSecondaries.size() + fPhotons.size());
  }
  int GetDeclaredNumberOfSecondaries() const { return fDeclared; }
  // Takes ownership. A secondary beyond the declared number is refused with a
  // warning and deleted. Inline: the photon loops add thousands per step.
  void AddSecondary(ZqTrack* secondary) {
    if (!fRefused && fSecondaries.size() < static_cast<std::size_t>(fDeclared)) {
      fSecondaries.emplace_back(secondary); // room reserved by SetNumberOfSecondaries
    } else {
      AddBeyondBatch(secondary);
    }
  }
  // A new track at the current track's position, time and touchable.
  void AddSecondary(ZqDynamicParticle* particle, bool isGoodForTracking = false);
  // The i-th secondary track (photon records are not tracks).
  ZqTrack* GetSecondary(int i) const { return fSecondaries[static_cast<std::size_t>(i)].get(); }
  std::vector<std::unique_ptr<ZqTrack>> TakeSecondaries();

  // A photon record, counted, batched and refused as a secondary track is.
  // Inline, as AddSecondary.
  void AddPhoton(const ZqGeneratedPhoton& photon) {
    if (!fRefused && fSecondaries.size() + fPhotons.size() < static_cast<std::size_t>(fDeclared)) {
      fPhotons.push_back(photon); // the room of earlier steps is kept
    } else {
      AddPhotonBeyondBatch(photon);
    }
  }
  const std::vector<ZqGeneratedPhoton>& GetPhotons() const { return fPhotons; }
  // Forgets the photon records once the host has taken them (keeping their room).
  void ClearPhotons() { fPhotons.clear(); }

  // Generation records of the step's optical photons (not photon tracks).
  void AddGenstep(const ZqOpticalGenstep& genstep) { fGensteps.push_back(genstep); }
  const std::vector<ZqOpticalGenstep>& GetGensteps() const { return fGensteps; }
  // Hands the records over, leaving none.
  std::vector<ZqOpticalGenstep> TakeGensteps();

  void ProposeEnergy(double kineticEnergy) { fEnergy = kineticEnergy; }
  double GetEnergy() const { return fEnergy; }
  void ProposeMomentumDirection(const CLHEP::Hep3Vector& direction) { fDirection = direction; }
  void ProposeMomentumDirection(double x, double y, double z) { fDirection.set(x, y, z); }
  const CLHEP::Hep3Vector& GetMomentumDirection() const { return fDirection; }
  const CLHEP::Hep3Vector& GetPolarization() const { return fPolarization; }
  void ProposeTrackStatus(ZqTrackStatus status) { fStatus = status; }
  ZqTrackStatus GetTrackStatus() const { return fStatus; }
  void ProposeLocalEnergyDeposit(double energy) { fLocalDeposit = energy; }
  double GetLocalEnergyDeposit() const { return fLocalDeposit; }
  double GetNonIonizingEnergyDeposit() const { return fNonIonizingDeposit; }

  // The track of the last Initialize (null before any).
  const ZqTrack* GetCurrentTrack() const { return fTrack; }

private:
  // A secondary beyond the batch held: the first of the next batch, once the
  // full one is handed over, or one beyond the declared number (deleted with
  // a warning) or of a refused declaration (deleted silently).
  void AddBeyondBatch(ZqTrack* secondary);
  // The same for a photon record.
  void AddPhotonBeyondBatch(const ZqGeneratedPhoton& photon);
  // Hands the full batch to the host and declares the next one; false when
  // none is to come.
  bool NextBatch();

  const ZqTrack* fTrack = nullptr;
  std::vector<std::unique_ptr<ZqTrack>> fSecondaries;
  std::vector<ZqGeneratedPhoton> fPhotons;
  std::vector<ZqOpticalGenstep> fGensteps;
  int fDeclared = 0;     // in the batch held
  long long fToCome = 0; // declared for the batches after it
  const ZqStep::SecondaryBatchHandler* fBatchHandler = nullptr;
  const ZqStep::PhotonBatchHandler* fPhotonBatchHandler = nullptr;
  bool fRefused = false; // the last declaration was beyond the bound
  double fEnergy = 0.0;
  CLHEP::Hep3Vector fDirection;
  CLHEP::Hep3Vector fPolarization;
  ZqTrackStatus fStatus = fAlive;
  double fLocalDeposit = 0.0;
  double fNonIonizingDeposit = 0.0;
};
