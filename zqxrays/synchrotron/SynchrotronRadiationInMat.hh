// Synchrotron radiation of electrons and positrons (Lorentz factor 1000 and
// more) in a magnetic field, with photon energies from a table of the
// integral spectrum, and the synchrotron spectral and angular functions
// themselves.
//
// The mean free path carries the particle's speed, beta fLambdaConst / B_perp,
// and is DBL_MAX below fMinKineticEnergy. Photon energies are sampled from
// fIntegralProbabilityOfSR, the probability that E / Ecr exceeds (i / 100)^2,
// uniformly in sqrt(E / Ecr) within the bin that a uniform number selects,
// and beyond the last entry (E > 3.96 Ecr) from the exact inverse of the
// spectrum's tail; the stepping path does no quadrature.
//
// The spectral and angular functions integrate Bessel functions through
// K_nu(x) = int_0^inf exp(-x cosh t) cosh(nu t) dt with the 80-point
// Gauss-Laguerre rule (the weight exp(-t) taken out of the integrands). They
// keep their arguments in scratch fields, so one object serves one such
// computation at a time.
//
// Threads: the probability table is a constant of the class; a worker
// instance made by CloneForWorker on its thread takes the master's settings,
// that thread's field propagator, and scratch fields and a particle change of
// its own.
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"
#include "zqxrays/synchrotron/SynchrotronEmission.hh"

class ZqPropagatorInField;

class ZqSynchrotronRadiationInMat : public ZqVDiscreteProcess {
public:
  static constexpr double fLambdaConst = ZqSynchrotronEmission::kLambdaConst;
  static constexpr double fEnergyConst = ZqSynchrotronEmission::kEnergyConst;
  static constexpr int kIntegralProbabilityBins = 200;
  // Entry i: probability that E / Ecr exceeds (i / 100)^2; entry 0 is 1.
  static const double fIntegralProbabilityOfSR[kIntegralProbabilityBins];

  explicit ZqSynchrotronRadiationInMat(const ZqString& processName = "SynchrotronRadiation",
                                       ZqProcessType type = fElectromagnetic);
  ~ZqSynchrotronRadiationInMat() override;

  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  // beta fLambdaConst / B_perp in mm, or DBL_MAX; not forced. Prints the
  // result in metres on every call when the print level is 1 or more.
  double GetMeanFreePath(const ZqTrack& track, double previousStepSize,
                         ZqForceCondition* condition) override;
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  // A photon energy in MeV from the table, never negative; one or two
  // uniform numbers.
  double GetRandomEnergySR(double gamma, double perpendicularField);
  // A photon energy at a bin edge of the table for the track's present state,
  // or -1 for a neutral particle or without a perpendicular field. No
  // threshold applies; one uniform number.
  double GetPhotonEnergy(const ZqTrack& track, const ZqStep& step);

  // Normalised power spectrum (9 sqrt 3 / 8 pi) xi int_xi^inf K_5/3; its
  // integral over xi is 1. 1 for xi <= 0, as GetIntProbSR.
  double GetEnergyProbSR(double xi);
  // Probability that E / Ecr exceeds xi: (3 / 5 pi) int_xi^inf int_x^inf K_5/3.
  // 1 for xi <= 0.
  double GetIntProbSR(double xi);
  // Laguerre integrands (the weight exp(-t) taken out) of the two functions
  // above, and of GetAngleK in the variable s = 8 t.
  double GetProbSpectrumSRforEnergy(double t);
  double GetProbSpectrumSRforInt(double t);
  double GetIntegrandForAngleK(double s);
  // The modified Bessel function K_nu(eta) itself, for the current order
  // fBesselOrder (1/3 or 2/3): within 2e-6 relative for 1e-6 <= eta <= 700
  // and 1e-8 for 0.005 <= eta <= 50. +infinity for eta <= 0, where K_nu has
  // its pole.
  double GetAngleK(double eta);
  // Angular density of the energy radiated at xi = E / Ecr, for the xi stored
  // by the last GetEnergyProbSR or GetIntProbSR, at g = gamma psi with psi the
  // angle out of the orbit plane:
  //   xi^2 (1 + g^2)^2 [K_2/3(eta)^2 + g^2 / (1 + g^2) K_1/3(eta)^2],
  //   eta = xi (1 + g^2)^(3/2) / 2,
  // the polarisation in the orbit plane and the one across it. Normalised so
  // that int_-inf^inf dg = (2 pi / sqrt 3) F(xi) = 16 pi^2 / 27 times
  // GetEnergyProbSR(xi), with F(xi) = xi int_xi^inf K_5/3 = 8 pi / (9 sqrt 3)
  // times GetEnergyProbSR(xi): the radiated energy per unit
  // frequency and solid angle is d^2I / (domega dOmega) = (3 alpha hbar
  // gamma^2 / 4 pi^2) times this, and over the whole cone (dOmega = 2 pi
  // dpsi) it gives sqrt 3 alpha hbar gamma F(xi) per turn. The density falls
  // like exp(-xi g^3) beyond g ~ xi^(-1/3). 0 before any xi is stored;
  // otherwise leaves the order at 2/3.
  double GetAngleNumberAtGammaKsi(double gpsi);

  void SetMinKineticEnergy(double energy) { fMinKineticEnergy = energy; }
  void SetPrintLevel(int level) { fPrintLevel = level; }

protected:
  // A worker instance: the master's settings, this thread's propagator.
  ZqSynchrotronRadiationInMat(const ZqSynchrotronRadiationInMat& master);
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);

private:
  // The mean free path without the print.
  double MeanFreePath(const ZqTrack& track) const;
  double Laguerre(double (ZqSynchrotronRadiationInMat::*integrand)(double));

  double fMinKineticEnergy = 0.01; // MeV
  const ZqParticleDefinition* fGammaDefinition;
  const ZqParticleDefinition* fElectronDefinition;
  const ZqParticleDefinition* fPositronDefinition;
  double fLaguerreAlpha = 0.0;
  int fLaguerrePoints = 80;
  double fCurrentKsi = 0.0;
  double fCurrentGammaPsi = 0.0;
  double fCurrentEta = 0.0;
  double fBesselOrder = 0.0;
  int fPrintLevel;
  ZqPropagatorInField* fPropagatorInField;
  ZqParticleChange fParticleChange;
  ZqFiniteGuard fFiniteGuard{"ZqSynchrotronRadiationInMat"};
};
