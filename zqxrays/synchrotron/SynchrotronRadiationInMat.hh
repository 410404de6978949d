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
// The spectral functions integrate Bessel functions through
// K_nu(x) = int_0^inf exp(-x cosh t) cosh(nu t) dt with the Gauss-Laguerre
// rule (the weight exp(-t) taken out of the integrands). They keep their
// arguments in scratch fields, so one object serves one such computation at a
// time.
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
  // above and of GetAngleK.
  double GetProbSpectrumSRforEnergy(double t);
  double GetProbSpectrumSRforInt(double t);
  double GetIntegrandForAngleK(double t);
  // The Bessel-type integral int_eta^inf K_nu(x) dx for the current order
  // fBesselOrder.
  double GetAngleK(double eta);
  // Angular density at gamma * psi for the xi stored by the last
  // GetEnergyProbSR or GetIntProbSR, from the integrals k_nu = GetAngleK(eta)
  // at eta = xi (1 + g^2)^(3/2) / 2: xi (1 + g^2) (k_2/3^2 + k_1/3^2 g^2 /
  // (1 + g^2)), the in-plane and the perpendicular polarisation. Leaves the
  // order at 2/3.
  double GetAngleNumberAtGammaKsi(double gpsi);

  void SetMinKineticEnergy(double energy) { fMinKineticEnergy = energy; }
  double GetMinKineticEnergy() const { return fMinKineticEnergy; }
  void SetPrintLevel(int level) { fPrintLevel = level; }
  int GetPrintLevel() const { return fPrintLevel; }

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
