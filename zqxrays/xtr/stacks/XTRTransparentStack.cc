#include "zqxrays/xtr/stacks/XTRTransparentStack.hh"

#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"

#include <cmath>
#include <complex>

namespace {
constexpr int kModes = 50; // interference orders summed
}

ZqXTRTransparentStack::ZqXTRTransparentStack(const ZqXTRMedia& media, double plateThickness,
                                             double gasThickness, int plateCount, int verbose)
    : fMedia(media), fPlateThickness(plateThickness), fGasThickness(gasThickness),
      fPlateCount(plateCount),
      fResonances(plateThickness, gasThickness, plateCount, media.PlatePlasmaEnergy2(),
                  media.GasPlasmaEnergy2(), verbose) {}

double ZqXTRTransparentStack::StackFactor(double energy, double gamma, double theta2) const {
  using Complex = std::complex<double>;
  const double tp = fPlateThickness;
  const double tg = fGasThickness;
  const int n = fPlateCount;
  const double phasePlate = tp / fMedia.PlateFormationZone(energy, gamma, theta2);
  const double phaseGas = tg / fMedia.GasFormationZone(energy, gamma, theta2);
  const double mup = fMedia.PlateAbsorption(energy);
  const double mug = fMedia.GasAbsorption(energy);
  const double mupTp = mup * tp;
  const double mugTg = mug * tg;

  const double r = std::exp(-0.5 * mupTp);
  const double t = std::exp(-0.5 * mugTg);
  const Complex hp = ZqXTRLayerFactors::RegularLayerFactor(mup, tp, phasePlate);
  const Complex hg = ZqXTRLayerFactors::RegularLayerFactor(mug, tg, phaseGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);

  const double s = std::sin(0.5 * (phasePlate + phaseGas));
  const double u = 1.0 / ((1.0 - r * t) * (1.0 - r * t) + 4.0 * r * t * s * s); // 1 / |1 - H|^2
  const double damping = std::exp(-0.5 * n * (mupTp + mugTg));                  // |H|^n

  const Complex f = fMedia.OneInterface(energy, gamma, theta2);
  const Complex conj1h = std::conj(one - h);
  const Complex stack = static_cast<double>(n) * (one - hp) * (one - hg) * conj1h * u +
                        (1.0 - damping) * hg * (one - hp) * (one - hp) * conj1h * conj1h * u * u;
  return 2.0 * (f * stack).real();
}

double ZqXTRTransparentStack::Spectrum(double energy, double gamma, double) const {
  return fPlateCount * 4.0 * fResonances.ModeSum(energy, gamma, kModes, true);
}
