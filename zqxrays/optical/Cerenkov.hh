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
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/support/Types.hh"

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

  // Builds the per-material table once; later calls do nothing.
  void BuildThePhysicsTable();
  const ZqPhysicsTable* GetPhysicsTable() const { return fCerenkovIntegrals; }

  // Mean number of photons per mm for a charge (units of the positron charge)
  // at speed beta in a material with the given "RINDEX" vector. 0 for a
  // material without photons, including one created after the process; just
  // above threshold slightly below 0, where the tabulated integral of 1/n^2
  // runs above the exact one.
  double GetAverageNumberOfPhotons(double charge, double beta, const ZqMaterial* material,
                                   const ZqPhysicsOrderedFreeVector* rindex) const;

private:
  // The material's "RINDEX" when the process can make light in it: null for a
  // material without properties, without "RINDEX", with a "RINDEX" of no
  // points, or created after the table was built.
  const ZqPhysicsOrderedFreeVector* RadiatingIndex(const ZqMaterial* material) const;
  // The table entry of a material, null when the table has none for it.
  const ZqPhysicsOrderedFreeVector* IntegralsOf(const ZqMaterial* material) const;

  ZqPhysicsTable* fCerenkovIntegrals = nullptr; // owned; one 1/n^2 integral per material
  bool fStackPhotonsFirst = false;
  double fBetaChangeLimit = 0.0;
  int fPhotonsPerStepLimit = 0;
  ZqParticleChange fParticleChange;
  ZqFiniteGuard fFiniteGuard{"ZqCerenkov"};
};
