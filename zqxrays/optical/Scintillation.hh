// Scintillation light: energy deposited in a scintillating material is
// re-emitted as optical photons in a fast and a slow component, each with its
// own emission spectrum and decay time (and, on request, rise time). The
// material's property table configures it: "FASTCOMPONENT" and
// "SLOWCOMPONENT" spectra, "SCINTILLATIONYIELD" (photons per MeV) or yields by
// particle type, "RESOLUTIONSCALE", "YIELDRATIO" and the time constants.
//
// The process acts after every step and on every stopping particle. The
// running integrals of the spectra are tabulated per material at construction,
// so every scintillating material must exist before the process is built.
//
// A step may make more photons than a particle change holds at once
// (ZqParticleChange::GetMaxSecondariesPerStep): they go to a host that takes
// batches in batches, and are refused with a fatal report "Scint09", which
// names the step's deposit and what to change, by a host that does not.
//
// Each DoIt that emits is split in two: a pre-generator draws the step's
// photon count, splits it between the components and writes one generation
// record (ZqOpticalGenstep) per component that emits, and a generator
// (ZqScintillationGenerator) makes the photons from each record. By default
// the photons become tracks at once and draw from the thread's engine, as
// they always did. With SetStepPhotonStreams each record's photons draw from
// a stream of their own, seeded by one draw of the thread's engine per
// record (fast, then slow, after the count); with SetRecordGensteps the step
// hands its records to the host in the particle change instead of photon
// tracks (always with streams of their own), and GeneratePhotons regenerates
// exactly the photons the step would have made.
//
// Threads: the two tables are built once and shared, read-only, by the worker
// instances made by CloneForWorker (with the same settings and saturation
// model, which must then be safe to read from several threads: ZqEmSaturation
// is); the particle change is each instance's own, and a warning made once is
// made once for all of them. Set everything before cloning.
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/GeneratedPhoton.hh"
#include "zqxrays/binding/process/OpticalGenstep.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VRestDiscreteProcess.hh"
#include "zqxrays/binding/support/ReportOnce.hh"

#include <memory>
#include <optional>
#include <vector>

namespace CLHEP {
class HepRandomEngine;
}
class ZqEventEngine;
class ZqEmSaturation;
class ZqMaterial;
class ZqMaterialPropertiesTable;
class ZqPhysicsOrderedFreeVector;
class ZqPhysicsTable;

class ZqScintillation : public ZqVRestDiscreteProcess {
public:
  explicit ZqScintillation(const ZqString& processName = "Scintillation",
                           ZqProcessType type = fOptical);
  ~ZqScintillation() override;

  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  // A stopping particle gives its light as on any other step.
  ZqParticleChange* AtRestDoIt(const ZqTrack& track, const ZqStep& step) override;
  // Every particle but optical photons and short-lived types; neutral ones too.
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  // Never limits the step; StronglyForced has the DoIt called after every step.
  double GetMeanFreePath(const ZqTrack& track, double previousStepSize,
                         ZqForceCondition* condition) override;
  // Never limits the time at rest; Forced has AtRestDoIt called for every stop.
  double GetMeanLifeTime(const ZqTrack& track, ZqForceCondition* condition) override;
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  // Tabulates the running integrals of both spectra for the existing materials.
  void BuildThePhysicsTable();

  void SetStackPhotonsFirst(bool stackFirst) { fStackPhotonsFirst = stackFirst; }
  bool GetStackPhotonsFirst() const { return fStackPhotonsFirst; }
  void SetUseRiseTime(bool useRiseTime) { fUseRiseTime = useRiseTime; }
  void SetYieldFactor(double factor) { fYieldFactor = factor; }
  // Share of a two-component material's photons in the fast component; exactly
  // 1.0 uses the material's "YIELDRATIO" instead.
  void SetFastYieldShare(double share) { fFastYieldShare = share; }
  // Yields by particle type replace the constant yield and Birks saturation:
  // a saturation model already set is removed with a warning.
  void SetScintillationByParticleType(bool byParticleType);
  bool GetScintillationByParticleType() const { return fYieldByParticleType; }
  // What a yield vector by particle type gives as a function of its energy:
  // kStepDeposit (the default), the mean photon number of one step as a
  // function of the step's deposit, read at each step's deposit, so that the
  // light of a track depends on how its path is cut into steps; kStopping, the
  // photons of a particle that stops from that kinetic energy, so that a step
  // gets the vector at its start energy less the vector at its end energy and
  // the light of a track does not depend on its steps.
  enum class YieldTable { kStepDeposit, kStopping };
  void SetYieldTable(YieldTable meaning) { fYieldTable = meaning; }
  YieldTable GetYieldTable() const { return fYieldTable; }
  // Birks saturation of the deposit (not owned; null for none). Refused with a
  // warning while the yields come by particle type, which ignore it.
  void SetSaturationModel(ZqEmSaturation* model);
  ZqEmSaturation* GetSaturationModel() const { return fSaturationModel; }
  // Each record's photons from a stream of their own (default false: from the
  // thread's engine).
  void SetStepPhotonStreams(bool ownStreams) { fStepPhotonStreams = ownStreams; }
  bool GetStepPhotonStreams() const { return fStepPhotonStreams; }
  // Generation records in the particle change instead of photon tracks
  // (default false); the photon counts are drawn as with photon tracks of
  // streams of their own.
  void SetRecordGensteps(bool recordGensteps) { fRecordGensteps = recordGensteps; }
  bool GetRecordGensteps() const { return fRecordGensteps; }

  // The photons of a record made by a scintillation process with a stream of
  // its own per record, in the order the step made them. No photons for a
  // record of another process or without a spectrum.
  std::vector<ZqGeneratedPhoton> GeneratePhotons(const ZqOpticalGenstep& genstep) const;

  // Running integrals of the spectra, one vector per material index.
  const ZqPhysicsTable* GetFastIntegralTable() const { return fFastSpectrumIntegrals.get(); }
  const ZqPhysicsTable* GetSlowIntegralTable() const { return fSlowSpectrumIntegrals.get(); }

  // Number of photons of a step with the given mean: Gaussian of width
  // resolutionScale * sqrt(mean) rounded to the nearest count above a mean of
  // 10 (clamped to the range of int), Poisson up to it; never negative.
  int SamplePhotonCount(double mean, double resolutionScale);

  // Emission time (ns) of a scintillator with rise time tau1 and decay time
  // tau2, density (tau1 + tau2) / tau2^2 * exp(-t/tau2) * (1 - exp(-t/tau1)),
  // sampled by rejection from the exponential of mean tau2 (two draws per try,
  // (tau1 + tau2) / tau2 tries on average). A rise time above 100 decay times
  // takes the same density as the sum of two exponential times (two draws).
  // A decay time of 0 or below, or not finite, gives no delay; a rise time
  // below 0 or not finite the pure exponential decay (one draw); each with a
  // warning. Every input returns.
  double sample_time(double tau1, double tau2);

protected:
  // A worker instance: the master's settings, tables and record of warnings.
  ZqScintillation(const ZqScintillation& master);
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);

private:
  // Number (1 fast, 2 slow), keys and table of one emission component.
  struct Component {
    int number;
    const char* spectrumKey;
    const char* timeKey;
    const char* riseKey;
    const ZqPhysicsTable* integrals;
  };

  Component FastComponent() const;
  Component SlowComponent() const;
  // Photons per MeV, or by particle type photons of this step; nothing
  // (after the "Scint01" report) when no particle-type yield applies.
  std::optional<double> Yield(const ZqTrack& track, const ZqStep& step,
                              ZqMaterialPropertiesTable& properties);
  // The deposit that gives light: Birks-reduced when a saturation model is set.
  double VisibleDeposit(const ZqTrack& track, const ZqStep& step) const;
  double FastShare(const ZqMaterial& material, const ZqMaterialPropertiesTable& properties);
  // What every component of a step's photons shares.
  struct StepPhotons {
    double mean;
    const ZqMaterial& material;
    const ZqMaterialPropertiesTable& properties;
    const ZqTrack& track;
    const ZqStep& step;
  };
  void EmitComponent(const Component& component, int count, const StepPhotons& photons);
  // The engine a record's photons draw from.
  CLHEP::HepRandomEngine& PhotonEngine(const ZqOpticalGenstep& genstep);
  // The warnings of sample_time for times it cannot use as they are.
  void WarnOfUnusableTimes(double tau1, double tau2);
  // A warning raised once per distinct text, for causes that would repeat every step.
  void WarnOnce(const char* origin, const char* code, const ZqString& text);

  // Shared with the worker instances.
  std::shared_ptr<ZqPhysicsTable> fSlowSpectrumIntegrals;
  std::shared_ptr<ZqPhysicsTable> fFastSpectrumIntegrals;
  bool fStackPhotonsFirst = false;
  bool fUseRiseTime = false;
  double fYieldFactor = 1.0;
  double fFastYieldShare = 1.0;
  bool fYieldByParticleType = false;
  YieldTable fYieldTable = YieldTable::kStepDeposit;
  ZqEmSaturation* fSaturationModel = nullptr; // not owned
  bool fStepPhotonStreams = false;
  bool fRecordGensteps = false;
  std::unique_ptr<ZqEventEngine> fPhotonStream; // this instance's, made on first use

  ZqParticleChange fParticleChange;
  ZqFiniteGuard fFiniteGuard{"ZqScintillation"};
  ZqReportOnce fReported;
};
