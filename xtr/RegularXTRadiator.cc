#include "xtr/RegularXTRadiator.hh"

#include "binding/Ios.hh"
#include "binding/Track.hh" // completes the particle change embedded in the base
#include "xtr/GammaXTRadiator.hh"

#include <cmath>

namespace {
constexpr double k4PiHbarc = 2.479683750839995e-9; // 4 pi hbar c, MeV mm
constexpr double kPlateShape = 10000.0;            // gamma shape of the plate thicknesses
constexpr double kGasShape = 1000.0;               // gamma shape of the gap thicknesses
constexpr int kModes = 50;                         // interference orders summed
} // namespace

ZqRegularXTRadiator::ZqRegularXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                                         const ZqMaterial* gasMat, double a, double b, int n,
                                         const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << "Regular X-ray TR  radiator EM process is called" << std::endl;
  fAlphaPlate = kPlateShape;
  fAlphaGas = kGasShape;
  Zqcout << "fAlphaPlate = " << fAlphaPlate << " ; fAlphaGas = " << fAlphaGas << std::endl;
}

double ZqRegularXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  return ZqGammaXTRadiator::GammaStackFactor(*this, fPlateThickness, fGasThickness, fPlateCount,
                                             fAlphaPlate, fAlphaGas, energy, gamma, varAngle);
}

double ZqRegularXTRadiator::SpectralXTRdEdx(double energy) {
  const double d = StackDamping(*this, energy);
  if (fVerboseLevel > 2) {
    Zqcout << " dump = " << d << std::endl;
  }
  // Photons formed deep in the stack are damped; those of the last periods escape.
  return (1.0 - d + 2.0 * fPlateCount * d) * 2.0 * DiscreteModeSum(*this, energy, kModes, true);
}

// The base's geometry fields and mode helpers are protected; pointers to them
// formed in this derived class apply to every radiator of the family, so that
// the four regular radiators share one mode sum.
double ZqRegularXTRadiator::StackDamping(const ZqVXTRenergyLoss& radiator, double energy) {
  const double tp = radiator.*(&ZqRegularXTRadiator::fPlateThickness);
  const double tg = radiator.*(&ZqRegularXTRadiator::fGasThickness);
  const int n = radiator.*(&ZqRegularXTRadiator::fPlateCount);
  const double mup = radiator.GetPlateLinearPhotoAbs(energy);
  const double mug = radiator.GetGasLinearPhotoAbs(energy);
  return std::exp(-0.5 * n * (mup * tp + mug * tg));
}

double ZqRegularXTRadiator::DiscreteModeSum(const ZqVXTRenergyLoss& radiator, double energy,
                                            int modes, bool printModes) {
  const double tp = radiator.*(&ZqRegularXTRadiator::fPlateThickness);
  const double tg = radiator.*(&ZqRegularXTRadiator::fGasThickness);
  const auto modeNumber = &ZqRegularXTRadiator::ModeNumber;
  const auto modeTerm = &ZqRegularXTRadiator::ResonanceModeTerm;
  const bool print = printModes && radiator.GetVerboseLevel() > 2;

  const double c =
      (radiator.GetPlatePlasmaEnergy2() - radiator.GetGasPlasmaEnergy2()) / (k4PiHbarc * energy);
  const double c1 = tp * c;
  const double c2 = tg * c;
  const double m = (radiator.*modeNumber)(energy);
  const int kMin = SmallestIntegerNotBelow(m);
  const int kMax = kMin + modes - 1;
  if (print) {
    Zqcout << c1 << "     " << c2 << "        " << m << std::endl;
    Zqcout << "kMin = " << kMin << ";    kMax = " << kMax << std::endl;
  }
  double sum = 0.0;
  for (int k = kMin; k <= kMax; ++k) {
    const double term = (radiator.*modeTerm)(k, m, c1, c2);
    sum += term;
    if (print) {
      const double theta = std::sqrt(k4PiHbarc * std::abs(k - m) / ((tp + tg) * energy));
      Zqcout << k << "   " << theta << "     " << term << "      " << sum << std::endl;
    }
  }
  return (c1 + c2) * (c1 + c2) * sum / energy;
}
