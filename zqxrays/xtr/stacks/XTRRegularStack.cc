#include "zqxrays/xtr/stacks/XTRRegularStack.hh"

#include "zqxrays/binding/support/Ios.hh"

namespace {
constexpr int kModes = 50; // interference orders summed
}

ZqXTRRegularStack::ZqXTRRegularStack(const ZqXTRMedia& media, double plateThickness,
                                     double gasThickness, int plateCount, double alphaPlate,
                                     double alphaGas, int verbose)
    : ZqXTRGammaStack(media, plateThickness, gasThickness, plateCount, alphaPlate, alphaGas),
      fResonances(plateThickness, gasThickness, plateCount, media.PlatePlasmaEnergy2(),
                  media.GasPlasmaEnergy2(), verbose),
      fVerbose(verbose) {}

double ZqXTRRegularStack::Spectrum(double energy, double gamma, double) const {
  const double d = fResonances.Damping(fMedia, energy);
  if (fVerbose > 2) {
    Zqcout << " dump = " << d << std::endl;
  }
  // Photons formed deep in the stack are damped; those of the last periods escape.
  return (1.0 - d + 2.0 * fPlateCount * d) * 2.0 * fResonances.ModeSum(energy, gamma, kModes, true);
}
