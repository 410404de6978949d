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
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VRestDiscreteProcess.hh"

#include <optional>
#include <set>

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

  // Tabulates the running integrals of both spectra for the existing materials.
  void BuildThePhysicsTable();

  void SetStackPhotonsFirst(bool stackFirst) { fStackPhotonsFirst = stackFirst; }
  bool GetStackPhotonsFirst() const { return fStackPhotonsFirst; }
  void SetUseRiseTime(bool useRiseTime) { fUseRiseTime = useRiseTime; }
  bool GetUseRiseTime() const { return fUseRiseTime; }
  void SetYieldFactor(double factor) { fYieldFactor = factor; }
  double GetYieldFactor() const { return fYieldFactor; }
  // Share of a two-component material's photons in the fast component; exactly
  // 1.0 uses the material's "YIELDRATIO" instead.
  void SetFastYieldShare(double share) { fFastYieldShare = share; }
  double GetFastYieldShare() const { return fFastYieldShare; }
  // Yields by particle type replace the constant yield and Birks saturation:
  // a saturation model already set is removed with a warning.
  void SetScintillationByParticleType(bool byParticleType);
  bool GetScintillationByParticleType() const { return fYieldByParticleType; }
  // Birks saturation of the deposit (not owned; null for none). Refused with a
  // warning while the yields come by particle type, which ignore it.
  void SetSaturationModel(ZqEmSaturation* model);
  ZqEmSaturation* GetSaturationModel() const { return fSaturationModel; }

  // Running integrals of the spectra, one vector per material index.
  const ZqPhysicsTable* GetFastIntegralTable() const { return fFastSpectrumIntegrals; }
  const ZqPhysicsTable* GetSlowIntegralTable() const { return fSlowSpectrumIntegrals; }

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

private:
  // Keys and table of one emission component.
  struct Component {
    const char* spectrumKey;
    const char* timeKey;
    const char* riseKey;
    const ZqPhysicsTable* integrals;
  };

  Component FastComponent() const;
  Component SlowComponent() const;
  // Photons per MeV, or by particle type photons of this deposit; nothing
  // (after the "Scint01" report) when no particle-type yield applies.
  std::optional<double> Yield(const ZqTrack& track, double edep,
                              ZqMaterialPropertiesTable& properties);
  // The deposit that gives light: Birks-reduced when a saturation model is set.
  double VisibleDeposit(const ZqTrack& track, const ZqStep& step) const;
  double FastShare(const ZqMaterial& material, const ZqMaterialPropertiesTable& properties);
  void EmitComponent(const Component& component, int count, const ZqMaterial& material,
                     const ZqMaterialPropertiesTable& properties, const ZqTrack& track,
                     const ZqStep& step);
  void EmitPhotons(int count, const ZqPhysicsOrderedFreeVector& integral, double rise, double decay,
                   const ZqTrack& track, const ZqStep& step);
  void ReleaseTables();
  // A warning raised once per distinct text, for causes that would repeat every step.
  void WarnOnce(const char* origin, const char* code, const ZqString& text);

  ZqPhysicsTable* fSlowSpectrumIntegrals = nullptr; // owned
  ZqPhysicsTable* fFastSpectrumIntegrals = nullptr; // owned
  bool fStackPhotonsFirst = false;
  bool fUseRiseTime = false;
  double fYieldFactor = 1.0;
  double fFastYieldShare = 1.0;
  bool fYieldByParticleType = false;
  ZqEmSaturation* fSaturationModel = nullptr; // not owned

  ZqParticleChange fParticleChange;
  ZqFiniteGuard fFiniteGuard{"ZqScintillation"};
  std::set<ZqString> fReported;
};
