#include "zqxrays/xtr/stacks/XTRTransparentFlux.hh"

#include <cmath>

namespace {
constexpr int kModes = 20; // interference orders summed
}

ZqXTRTransparentFlux::ZqXTRTransparentFlux(const ZqXTRMedia& media, double plateThickness,
                                           double gasThickness, int plateCount, bool includeCompton,
                                           int verbose)
    : ZqXTRTransparentStack(media, plateThickness, gasThickness, plateCount, verbose),
      fIncludeCompton(includeCompton) {}

double ZqXTRTransparentFlux::Spectrum(double energy, double gamma, double) const {
  double mup = fMedia.PlateAbsorption(energy);
  double mug = fMedia.GasAbsorption(energy);
  if (fIncludeCompton) {
    mup += fMedia.PlateCompton(energy);
    mug += fMedia.GasCompton(energy);
  }
  // Intensity attenuation of one period; the photons of period i cross the
  // N - i periods behind it, a geometric series.
  const double a = mup * fPlateThickness + mug * fGasThickness;
  return 4.0 * fResonances.ModeSum(energy, gamma, kModes, false) *
         (1.0 - std::exp(-fPlateCount * a)) / (1.0 - std::exp(-a));
}
