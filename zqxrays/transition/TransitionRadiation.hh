// Transition radiation of a charged particle crossing the interface between two
// media. The derived process supplies the photon density per unit photon energy
// and per unit of the squared emission angle theta2 (rad^2); this base offers
// composite Simpson integrals of it, single and double. The process applies to
// every charged particle and is forced, so the host calls PostStepDoIt after
// every step and the derived process decides whether the step ended on an
// interface.
#pragma once

#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"

#include <cstddef>
#include <vector>

class ZqTransitionRadiation : public ZqVDiscreteProcess {
public:
  ZqTransitionRadiation(const ZqString& processName, ZqProcessType type);
  ~ZqTransitionRadiation() override;

  // Emits nothing: clears the interaction-length bookkeeping, returns the change.
  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  // Forced, never limits the step.
  double GetMeanFreePath(const ZqTrack& track, double previousStepSize,
                         ZqForceCondition* condition) override;

  // Photons per MeV of photon energy and per unit theta2.
  virtual double SpectralAngleTRdensity(double energy, double theta2) const = 0;

  // Integral of the density over energy in [energy1, energy2] at fixed theta2.
  double IntegralOverEnergy(double energy1, double energy2, double theta2) const;
  // Integral over theta2 in [theta2Low, theta2High] at fixed energy.
  double IntegralOverAngle(double energy, double theta2Low, double theta2High) const;
  // Double integral: theta2 over [theta2Low, theta2High], energy over
  // [fIntegralMinEnergy, fIntegralMaxEnergy] split at 30 % of its width.
  double AngleIntegralDistribution(double theta2Low, double theta2High) const;
  // Double integral: energy over [energy1, energy2], theta2 over
  // [0, fIntegralMaxAngle2] split at 1 % of its width (the density peaks near 0).
  double EnergyIntegralDistribution(double energy1, double energy2) const;

protected:
  // For the worker instances of derived processes: the master's media and
  // integration limits, a particle change of its own.
  ZqTransitionRadiation(const ZqTransitionRadiation& master);

  static constexpr int fSympsonNumber = 100; // Simpson double-intervals per integral
  static constexpr int fGammaNumber = 15;    // offered to derived tabulations
  static constexpr int fPointNumber = 100;   // offered to derived tabulations

  // Composite Simpson rule of f over [a, b] with 2n intervals. The points are
  // visited in a fixed order (even and odd pairs upward, then the last odd
  // point and the two ends), which the derived tabulations rely on.
  template <class Function> static double SimpsonRule(Function f, double a, double b, int n) {
    const double h = 0.5 * (b - a) / n;
    double evenSum = 0.0;
    double oddSum = 0.0;
    for (int k = 1; k < n; ++k) {
      evenSum += f(a + 2 * k * h);
      oddSum += f(a + (2 * k - 1) * h);
    }
    const double lastOdd = f(a + (2 * n - 1) * h);
    const double lower = f(a);
    const double upper = f(b);
    return (lower + upper + 4.0 * (oddSum + lastOdd) + 2.0 * evenSum) * h / 3.0;
  }
  // SimpsonRule with the values at all 2n + 1 points from one call of
  // values(x, f, count), which fills f[i] with the integrand at x[i]: the same
  // points, summed in the same order.
  template <class Values> static double SimpsonRuleBatch(Values values, double a, double b, int n) {
    const double h = 0.5 * (b - a) / n;
    const auto pairs = static_cast<std::size_t>(n > 1 ? n - 1 : 0);
    std::vector<double> x(2 * pairs + 3);
    std::vector<double> f(x.size());
    for (std::size_t k = 1; k <= pairs; ++k) {
      x[2 * k - 2] = a + 2 * static_cast<int>(k) * h;
      x[2 * k - 1] = a + (2 * static_cast<int>(k) - 1) * h;
    }
    x[2 * pairs] = a + (2 * n - 1) * h;
    x[2 * pairs + 1] = a;
    x[2 * pairs + 2] = b;
    values(x.data(), f.data(), x.size());
    double evenSum = 0.0;
    double oddSum = 0.0;
    for (std::size_t k = 0; k < pairs; ++k) {
      evenSum += f[2 * k];
      oddSum += f[2 * k + 1];
    }
    const double lastOdd = f[2 * pairs];
    const double lower = f[2 * pairs + 1];
    const double upper = f[2 * pairs + 2];
    return (lower + upper + 4.0 * (oddSum + lastOdd) + 2.0 * evenSum) * h / 3.0;
  }

  ZqParticleChange fParticleChange;
  int fFirstCoupleIndex = 0;       // couple of the first medium of the interface
  int fSecondCoupleIndex = 0;      // couple of the second medium
  double fIntegralMinEnergy = 0.0; // MeV, lower energy of AngleIntegralDistribution
  double fIntegralMaxEnergy = 0.0; // MeV, upper energy of AngleIntegralDistribution
  double fIntegralMaxAngle2 = 0.0; // rad^2, upper theta2 of EnergyIntegralDistribution
};
