// Cerenkov light: a charged particle faster than the phase velocity of light
// in a medium emits optical photons on a cone of cos(theta) = 1 / (beta n).
//
// Media take part through their "RINDEX" property (refractive index over
// photon energy, both increasing). At construction the process tabulates, per
// material, the running integral of 1/n^2 over photon energy, so that the mean
// number of photons per mm at any speed costs two vector lookups. The process
// limits the step to the residual range above threshold (and optionally by a
// photon count and a loss of speed per step), is invoked after every step in a
// radiating medium, and emits its photons along the step's chord.
//
// Each DoIt that emits is split in two: a pre-generator draws the step's
// photon count and writes its generation record (ZqOpticalGenstep), and a
// generator (ZqCerenkovGenerator) makes the photons from that record. By
// default the photons become tracks at once and draw from the thread's engine
// right after the count, as they always did. With SetStepPhotonStreams each
// step's photons draw from a stream of their own, seeded by one draw of the
// thread's engine after the count (the record's seed); with
// SetRecordGensteps the step hands its record to the host in the particle
// change instead of photon tracks (always with a stream of its own), and
// GeneratePhotons regenerates exactly the photons the step would have made.
//
// Threads: the table of integrals is built once and shared, read-only, by
// the worker instances made by CloneForWorker (with the same settings); the
// particle change is each instance's own. Set the limits before cloning.
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/OpticalGenstep.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/support/Types.hh"

#include <memory>
#include <optional>
#include <vector>

namespace CLHEP {
class HepRandomEngine;
}
class ZqEventEngine;
class ZqMaterial;
class ZqPhysicsOrderedFreeVector;
class ZqPhysicsTable;

class ZqCerenkov : public ZqVProcess {
public:
  // Builds the table from the materials that exist now: every material meant to
  // radiate must be created, with its "RINDEX", before the process.
  explicit ZqCerenkov(const ZqString& processName = "Cerenkov", ZqProcessType type = fOptical);
  ~ZqCerenkov() override;

  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  ZqParticleChange* AlongStepDoIt(const ZqTrack&, const ZqStep&) override { return nullptr; }
  ZqParticleChange* AtRestDoIt(const ZqTrack&, const ZqStep&) override { return nullptr; }
  double AlongStepGetPhysicalInteractionLength(const ZqTrack&, double, double, double&,
                                               ZqGPILSelection*) override {
    return -1.0;
  }
  double AtRestGetPhysicalInteractionLength(const ZqTrack&, ZqForceCondition*) override {
    return -1.0;
  }
  double PostStepGetPhysicalInteractionLength(const ZqTrack& track, double previousStepSize,
                                              ZqForceCondition* condition) override;
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  // Not used for step limitation (the post-step length above is): always 1.0.
  double GetMeanFreePath(const ZqTrack&, double, ZqForceCondition*) { return 1.0; }

  void SetStackPhotonsFirst(bool stackFirst) { fStackPhotonsFirst = stackFirst; }
  // Largest fractional decrease of beta within a step; 0 or less: no limit.
  void SetBetaChangeLimit(double limit) { fBetaChangeLimit = limit; }
  // Largest mean number of photons per step; 0 or less: no limit.
  void SetPhotonsPerStepLimit(int limit) { fPhotonsPerStepLimit = limit; }
  bool GetStackPhotonsFirst() const { return fStackPhotonsFirst; }
  double GetBetaChangeLimit() const { return fBetaChangeLimit; }
  int GetPhotonsPerStepLimit() const { return fPhotonsPerStepLimit; }
  // Each step's photons from a stream of their own (default false: from the
  // thread's engine).
  void SetStepPhotonStreams(bool ownStreams) { fStepPhotonStreams = ownStreams; }
  bool GetStepPhotonStreams() const { return fStepPhotonStreams; }
  // Generation records in the particle change instead of photon tracks
  // (default false); the photon counts are drawn as with photon tracks of
  // streams of their own.
  void SetRecordGensteps(bool recordGensteps) { fRecordGensteps = recordGensteps; }
  bool GetRecordGensteps() const { return fRecordGensteps; }

  // The photons of a record made by a Cerenkov process with a stream of its
  // own per step, in the order the step made them; the record's material must
  // still have the "RINDEX" it had. No photons for a record of another
  // process or of a material without light.
  std::vector<ZqGeneratedPhoton> GeneratePhotons(const ZqOpticalGenstep& genstep) const;

  // Builds the per-material table once; later calls do nothing.
  void BuildThePhysicsTable();
  const ZqPhysicsTable* GetPhysicsTable() const { return fCerenkovIntegrals.get(); }

  // Mean number of photons per mm for a charge (units of the positron charge)
  // at speed beta in a material with the given "RINDEX" vector. 0 for a
  // material without photons, including one created after the process; just
  // above threshold slightly below 0, where the tabulated integral of 1/n^2
  // runs above the exact one.
  double GetAverageNumberOfPhotons(double charge, double beta, const ZqMaterial* material,
                                   const ZqPhysicsOrderedFreeVector* rindex) const;

protected:
  // A worker instance: the master's settings and table.
  ZqCerenkov(const ZqCerenkov& master);
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);

private:
  // The material's "RINDEX" when the process can make light in it: null for a
  // material without properties, without "RINDEX", with a "RINDEX" of no
  // points, or created after the table was built.
  const ZqPhysicsOrderedFreeVector* RadiatingIndex(const ZqMaterial* material) const;
  // The table entry of a material, null when the table has none for it.
  const ZqPhysicsOrderedFreeVector* IntegralsOf(const ZqMaterial* material) const;
  // The step's record with its drawn photon count (and the seed of its
  // stream, when it has one); nothing when the step makes no photons.
  std::optional<ZqOpticalGenstep> PreGenerate(const ZqTrack& track, const ZqStep& step,
                                              const ZqPhysicsOrderedFreeVector& rindex);
  // The engine the step's photons draw from.
  CLHEP::HepRandomEngine& PhotonEngine(const ZqOpticalGenstep& genstep);

  // One 1/n^2 integral per material, shared with the worker instances.
  std::shared_ptr<ZqPhysicsTable> fCerenkovIntegrals;
  bool fStackPhotonsFirst = false;
  double fBetaChangeLimit = 0.0;
  int fPhotonsPerStepLimit = 0;
  bool fStepPhotonStreams = false;
  bool fRecordGensteps = false;
  std::unique_ptr<ZqEventEngine> fPhotonStream; // this instance's, made on first use
  ZqParticleChange fParticleChange;
  ZqFiniteGuard fFiniteGuard{"ZqCerenkov"};
};
