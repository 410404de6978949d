/*
 * Integrates a derived class's photon density over energy, over squared angle, or over both,
 * inside a process that radiates nothing by itself. Each double integral is a Simpson sum whose
 * integrand is itself two single integrals, so every result comes down to calls of
 * SpectralAngleTRdensity. The limits of the inner integrals start at zero, and a derived class has
 * to set them before the double integrals mean anything.
 */
#include "zqxrays/transition/TransitionRadiation.hh"

#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/process/Track.hh"

#include <cfloat>

ZqTransitionRadiation::ZqTransitionRadiation(const ZqString& processName, ZqProcessType type)
    : ZqVDiscreteProcess(processName, type) {
  SetProcessSubType(24); // transition radiation
  fpParticleChange = &fParticleChange;
}

ZqTransitionRadiation::ZqTransitionRadiation(const ZqTransitionRadiation& master)
    : ZqVDiscreteProcess(master), fFirstCoupleIndex(master.fFirstCoupleIndex),
      fSecondCoupleIndex(master.fSecondCoupleIndex), fIntegralMinEnergy(master.fIntegralMinEnergy),
      fIntegralMaxEnergy(master.fIntegralMaxEnergy), fIntegralMaxAngle2(master.fIntegralMaxAngle2) {
  // The pointer must name this object's own change; with the master's, two instances would write
  // into one record.
  fpParticleChange = &fParticleChange;
}

ZqTransitionRadiation::~ZqTransitionRadiation() = default;

ZqParticleChange* ZqTransitionRadiation::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  return ZqVDiscreteProcess::PostStepDoIt(track, step);
}

bool ZqTransitionRadiation::IsApplicable(const ZqParticleDefinition& particle) {
  return particle.GetPDGCharge() != 0.0;
}

double ZqTransitionRadiation::GetMeanFreePath(const ZqTrack&, double, ZqForceCondition* condition) {
  *condition = Forced;
  return DBL_MAX;
}

double ZqTransitionRadiation::IntegralOverEnergy(double energy1, double energy2,
                                                 double theta2) const {
  return SimpsonRule([&](double energy) { return SpectralAngleTRdensity(energy, theta2); }, energy1,
                     energy2, fSympsonNumber);
}

double ZqTransitionRadiation::IntegralOverAngle(double energy, double theta2Low,
                                                double theta2High) const {
  return SimpsonRule([&](double theta2) { return SpectralAngleTRdensity(energy, theta2); },
                     theta2Low, theta2High, fSympsonNumber);
}

double ZqTransitionRadiation::AngleIntegralDistribution(double theta2Low, double theta2High) const {
  const double emin = fIntegralMinEnergy;
  const double emax = fIntegralMaxEnergy;
  // With limits 1 and 11 the split falls at 4. Each piece gets a full set of 201 points, so one
  // call evaluates the density 201 * 2 * 201 = 80802 times.
  const double emid = emin + 0.3 * (emax - emin);
  return SimpsonRule(
      [&](double theta2) {
        const double lowPiece = IntegralOverEnergy(emin, emid, theta2);
        return lowPiece + IntegralOverEnergy(emid, emax, theta2);
      },
      theta2Low, theta2High, fSympsonNumber);
}

double ZqTransitionRadiation::EnergyIntegralDistribution(double energy1, double energy2) const {
  const double vmax = fIntegralMaxAngle2;
  return SimpsonRule(
      [&](double energy) {
        // The first 1 % of the range gets as many points as the rest, which makes its steps 99
        // times finer.
        const double lowPiece = IntegralOverAngle(energy, 0.0, 0.01 * vmax);
        return lowPiece + IntegralOverAngle(energy, 0.01 * vmax, vmax);
      },
      energy1, energy2, fSympsonNumber);
}
