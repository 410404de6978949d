#include "zqxrays/xtr/stacks/XTRRegularFlux.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"

#include <cmath>
#include <complex>

namespace {
constexpr int kModes = 50; // interference orders summed
}

ZqXTRRegularFlux::ZqXTRRegularFlux(const ZqXTRMedia& media, double plateThickness,
                                   double gasThickness, int plateCount, int verbose)
    : fMedia(media), fPlateThickness(plateThickness), fGasThickness(gasThickness),
      fPlateCount(plateCount),
      fResonances(plateThickness, gasThickness, plateCount, media.PlatePlasmaEnergy2(),
                  media.GasPlasmaEnergy2(), verbose),
      fVerbose(verbose) {}

double ZqXTRRegularFlux::StackFactor(double energy, double gamma, double theta2) const {
  using Complex = std::complex<double>;
  const double zp = fMedia.PlateFormationZone(energy, gamma, theta2);
  const double zg = fMedia.GasFormationZone(energy, gamma, theta2);
  const double phasePlate = fPlateThickness / zp;
  const double phaseGas = fGasThickness / zg;
  const double mup = fMedia.PlateAbsorption(energy);
  const double mug = fMedia.GasAbsorption(energy);

  // Intensity transmissions of one plate, one gap and one period.
  const double qp = std::exp(-mup * fPlateThickness);
  const double qg = std::exp(-mug * fGasThickness);
  const double q = qp * qg;

  const Complex hp = ZqXTRLayerFactors::RegularLayerFactor(mup, fPlateThickness, phasePlate);
  const Complex hg = ZqXTRLayerFactors::RegularLayerFactor(mug, fGasThickness, phaseGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);

  const Complex t = (qp - hp) * (one - hp) * hg;
  const Complex v = std::conj(q - h) * std::conj(one - h) * t;
  const Complex hn = ZqXTRLayerFactors::IntegerPower(h, fPlateCount);
  const double qn = std::pow(q, static_cast<double>(fPlateCount));
  const double g = (1.0 - qn) / (1.0 - q);
  const double sqrtQ = std::sqrt(q);
  const double a = (1.0 - qp) * (1.0 + qp - 2.0 * std::sqrt(qp) * std::cos(phasePlate)) * g;
  // |1 - H|^2 and |Q - H|^2 written out in the phases.
  const double phase = phasePlate + phaseGas;
  const double halfSin = std::sin(0.5 * phase);
  const double d1 = (1.0 - sqrtQ) * (1.0 - sqrtQ) + 4.0 * sqrtQ * halfSin * halfSin;
  const double d2 = q * (std::sin(phase) * std::sin(phase) +
                         (sqrtQ - std::cos(phase)) * (sqrtQ - std::cos(phase)));

  const Complex f = fMedia.OneInterface(energy, gamma, theta2);
  return f.real() * a / d1 + 2.0 * (f * (qn - hn) * v).real() / (d1 * d2);
}

double ZqXTRRegularFlux::Spectrum(double energy, double gamma, double) const {
  const double d = fResonances.Damping(fMedia, energy);
  if (fVerbose > 2) {
    Zqcout << " dump = " << d << std::endl;
  }
  return (d - 1.0 + 2 * fPlateCount) * d * 2.0 * fResonances.ModeSum(energy, gamma, kModes, true);
}
