// Transition radiation handed to a pluggable model. While a fast charged
// particle (Lorentz factor above fMinLorentzFactor) moves through the radiator
// region, the process records the materials it crosses, the path length spent
// in each and, at each change of material, the normal of the surface crossed
// (or the particle's direction when the navigator has none). When the particle
// leaves the region, turns by more than 0.1 rad from its initial direction or
// is killed, the record goes to the model, which produces the radiation, and
// is forgotten. The process never limits a step.
//
// The record belongs to the process object, not to a track: a track that ends
// otherwise leaves the record open for the next track's steps within the
// event. A new event (its primary's StartTracking) starts without a record, so
// that no event inherits a passage of the event run before it.
//
// Threads: a worker instance made by CloneForWorker has the master's region
// and model, and a record and particle change of its own. The model is shared:
// the instances of all threads call it, so it must keep no state between
// calls (or guard it).
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <memory>
#include <vector>

class ZqMaterial;
class ZqRegion;
class ZqVTRModel;

class ZqVTransitionRadiation : public ZqVDiscreteProcess {
public:
  ZqVTransitionRadiation(const ZqString& processName = "TR", ZqProcessType type = fElectromagnetic);
  ~ZqVTransitionRadiation() override;

  // Extends the record by this step and ends it when the passage is over.
  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  // DBL_MAX; strongly forced while collecting or when a collection may start.
  double GetMeanFreePath(const ZqTrack& track, double previousStepSize,
                         ZqForceCondition* condition) override;
  // Forgets the record when the track starts an event.
  void StartTracking(ZqTrack* track) override;
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;
  // The model's description, if a model is set.
  virtual void PrintInfoDefinition();

  void SetRegion(const ZqRegion* region) { fRadiatorRegion = region; }
  // Not owned.
  void SetModel(ZqVTRModel* model) { fTRModel = model; }
  // Forgets the record.
  void Clear();

protected:
  // A worker instance: the master's region, model and threshold, no record.
  ZqVTransitionRadiation(const ZqVTransitionRadiation& master);
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);

  std::vector<const ZqMaterial*> fMaterialList;   // material of each segment, in crossing order
  std::vector<double> fSegmentLengths;            // mm, path length in each segment
  std::vector<CLHEP::Hep3Vector> fSegmentNormals; // surface normal (or direction) at each start
  CLHEP::Hep3Vector fStartPosition;               // mm, pre-step point of the first step
  CLHEP::Hep3Vector fStartDirection;              // direction at that point
  const ZqRegion* fRadiatorRegion = nullptr;      // not owned
  ZqVTRModel* fTRModel = nullptr;                 // not owned
  int fSegmentCount = 0;                          // 0: idle
  double fMinLorentzFactor = 100.0;
  double fMaxDeflectionCos; // cosine of 0.1 rad

private:
  // Whether the track's current volume belongs to the radiator region.
  bool InRadiatorRegion(const ZqTrack& track) const;
  // Appends a segment of this material and length with the exit normal of the
  // last step, or the particle's direction when there is none.
  void AppendSegment(const ZqMaterial* material, double length, const CLHEP::Hep3Vector& direction,
                     const CLHEP::Hep3Vector& position);

  ZqParticleChange fParticleChange;
  ZqFiniteGuard fFiniteGuard{"ZqVTransitionRadiation"};
};
