// Incoherent synchrotron radiation of electrons and positrons in a magnetic
// field, for Lorentz factors of 1000 and more.
//
// The mean number of photons per unit length of a relativistic particle
// depends only on the field component perpendicular to its direction, so the
// mean free path is fLambdaConst / B_perp whatever the energy. Each interaction
// emits one photon whose energy, in units of the critical energy
// Ecr = 1.5 hbar c^2 gamma^2 B_perp / m_e, follows the universal photon-number
// spectrum, the integral of K_5/3 from E/Ecr to infinity; it is drawn by
// inverting the cumulative spectrum with Chebyshev fits. The emitter keeps its
// direction and loses the photon's energy.
//
// Threads: the process has no tables; a worker instance made by
// CloneForWorker on its thread takes that thread's field propagator and its
// own particle change. The two first-time prints of the mean free path and of
// the energy are made once per program, from whichever thread comes first.
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"
#include "zqxrays/synchrotron/ChebyshevPowerSeries.hh"

#include <array>

#include <memory>

class ZqPropagatorInField;

class ZqSynchrotronRadiation : public ZqVDiscreteProcess {
public:
  explicit ZqSynchrotronRadiation(const ZqString& processName = "SynRad",
                                  ZqProcessType type = fElectromagnetic);
  ~ZqSynchrotronRadiation() override;

  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  // Builds nothing; prints the description for the electron when verbose
  // (not in a worker instance: its master has printed it).
  void BuildPhysicsTable(const ZqParticleDefinition& particle) override;
  // fLambdaConst / B_perp in mm, DBL_MAX below the Lorentz-factor threshold,
  // for a neutral particle or without a perpendicular field. Not forced.
  double GetMeanFreePath(const ZqTrack& track, double previousStepSize,
                         ZqForceCondition* condition) override;
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  void PrintInfoDefinition();

  // One photon energy in MeV for Lorentz factor gamma and perpendicular field
  // B_perp (internal units); one uniform number.
  double GetRandomEnergySR(double gamma, double perpendicularField);

  // The photon energy, in units of the critical energy, below which a
  // fraction x in [0, 1) of the photons lie. Accurate to about 1e-6 relative
  // for 1 - x down to 4e-15; closer to 1 the result stays at the end of the
  // fit, about 33 critical energies.
  static double InvSynFracInt(double x);

  // The fits of InvSynFracInt on its four ranges of x, upward: Chebyshev
  // series of up to 28 terms in a variable t on [-1, 1], with their exact
  // power-basis forms, through which they are evaluated.
  using SpectrumFit = ZqChebyshevPowerSeries<28>;
  static const std::array<SpectrumFit, 4>& SpectrumFits();

protected:
  // A worker instance: the master's settings, this thread's propagator.
  ZqSynchrotronRadiation(const ZqSynchrotronRadiation& master);
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);

private:
  const ZqParticleDefinition* fGammaDefinition;
  const ZqParticleDefinition* fElectronDefinition;
  const ZqParticleDefinition* fPositronDefinition;
  double fLambdaConst;
  double fEnergyConst;
  ZqPropagatorInField* fPropagatorInField;
  bool fPrintsDefinition = true; // false in a worker instance
  ZqParticleChange fParticleChange;
  ZqFiniteGuard fFiniteGuard{"ZqSynchrotronRadiation"};
};
