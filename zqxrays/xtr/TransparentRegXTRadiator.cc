/*
 * Models a regular foil stack whose radiation is not absorbed along its length, through two closed
 * forms that the base process calls. The stack factor serves the base's densities at a given
 * angle, while the mode sum replaces the base's angle integral when the energy table is filled.
 * Because the constructor turns on the resonance angle tables, an angle bank for this radiator is
 * built from the analytic mode angles and not by integrating the stack factor.
 */
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"

#include <cmath>
#include <complex>
#include <typeinfo>

namespace {
constexpr double kPlateShape = 10000.0; // recorded for the base, not used here
constexpr double kGasShape = 1000.0;
constexpr int kModes = 50; // interference orders summed
} // namespace

ZqTransparentRegXTRadiator::ZqTransparentRegXTRadiator(ZqLogicalVolume* anEnvelope,
                                                       const ZqMaterial* foilMat,
                                                       const ZqMaterial* gasMat, double a, double b,
                                                       int n, const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  if (fVerboseLevel > 0) {
    Zqcout << "Regular transparent X-ray TR  radiator EM process is called" << std::endl;
  }
  fAlphaPlate = kPlateShape;
  fAlphaGas = kGasShape;
  fResonanceAngleTables = true;
}

double ZqTransparentRegXTRadiator::GetStackFactor(double energy, double gamma,
                                                  double varAngle) const {
  return TransparentStackFactor(*this, fPlateThickness, fGasThickness, fPlateCount, energy, gamma,
                                varAngle);
}

double ZqTransparentRegXTRadiator::TransparentStackFactor(const ZqVXTRenergyLoss& radiator,
                                                          double tp, double tg, int n,
                                                          double energy, double gamma,
                                                          double varAngle) {
  using Complex = std::complex<double>;
  const double phasePlate = tp / radiator.GetPlateFormationZone(energy, gamma, varAngle);
  const double phaseGas = tg / radiator.GetGasFormationZone(energy, gamma, varAngle);
  const double mup = radiator.GetPlateLinearPhotoAbs(energy);
  const double mug = radiator.GetGasLinearPhotoAbs(energy);
  const double mupTp = mup * tp;
  const double mugTg = mug * tg;

  const double r = std::exp(-0.5 * mupTp);
  const double t = std::exp(-0.5 * mugTg);
  const Complex hp = ZqXTRLayerFactors::RegularLayerFactor(mup, tp, phasePlate);
  const Complex hg = ZqXTRLayerFactors::RegularLayerFactor(mug, tg, phaseGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);

  const double s = std::sin(0.5 * (phasePlate + phaseGas));
  // With H = r t e^(-i phi), |1 - H|^2 is 1 - 2 r t cos(phi) + (r t)^2, written through sin^2(phi
  // / 2) so that a small phase near resonance is not lost in rounding. For r t = 0.9 and phi = 0
  // it is 0.01, so u = 100.
  const double u = 1.0 / ((1.0 - r * t) * (1.0 - r * t) + 4.0 * r * t * s * s); // 1 / |1 - H|^2
  const double damping = std::exp(-0.5 * n * (mupTp + mugTg));                  // |H|^n

  const Complex f = radiator.OneInterfaceXTRdEdx(energy, gamma, varAngle);
  const Complex conj1h = std::conj(one - h);
  // Multiplying by conj1h * u stands in for dividing by 1 - H, and the squares of both for
  // dividing by (1 - H)^2.
  const Complex stack = static_cast<double>(n) * (one - hp) * (one - hg) * conj1h * u +
                        (1.0 - damping) * hg * (one - hp) * (one - hp) * conj1h * conj1h * u * u;
  return 2.0 * (f * stack).real();
}

double ZqTransparentRegXTRadiator::SpectralXTRdEdx(double energy, double gamma, double) const {
  // The angle limit is not applied, since each order fixes its own emission angle.
  return fPlateCount * 4.0 * DiscreteModeSum(energy, gamma, kModes, true);
}

std::unique_ptr<ZqVProcess> ZqTransparentRegXTRadiator::CloneForWorker() const {
  // Copying an object of a further derived class here would slice it to this type, so it gets a
  // null pointer.
  if (typeid(*this) != typeid(ZqTransparentRegXTRadiator)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqTransparentRegXTRadiator(*this));
}
