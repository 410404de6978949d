/*
 * Computes the yield of a regular stack with absorption applied as a weight on the emitted
 * photons. The angular factor is delegated to the shared transparent-radiator function, while the
 * spectrum multiplies a mode sum by the summed transmissions of the periods. The constructor
 * stores shapes and flags in the base class, and CloneForWorker copies the configured object.
 */
#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"

#include <cmath>
#include <typeinfo>

namespace {
constexpr double kPlateShape = 10000.0; // recorded for the base, not used here
constexpr double kGasShape = 1000.0;
constexpr int kModes = 20; // interference orders summed
} // namespace

ZqXTRTransparentRegRadModel::ZqXTRTransparentRegRadModel(ZqLogicalVolume* anEnvelope,
                                                         const ZqMaterial* foilMat,
                                                         const ZqMaterial* gasMat, double a,
                                                         double b, int n,
                                                         const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << "Regular transparent X-ray TR  radiator EM process is called" << std::endl;
  fAlphaPlate = kPlateShape;
  fAlphaGas = kGasShape;
  fEmitAtExit = true;
  fResonanceAngleTables = true;
}

double ZqXTRTransparentRegRadModel::GetStackFactor(double energy, double gamma,
                                                   double varAngle) const {
  return ZqTransparentRegXTRadiator::TransparentStackFactor(*this, fPlateThickness, fGasThickness,
                                                            fPlateCount, energy, gamma, varAngle);
}

double ZqXTRTransparentRegRadModel::SpectralXTRdEdx(double energy, double gamma, double) const {
  double mup = GetPlateLinearPhotoAbs(energy);
  double mug = GetGasLinearPhotoAbs(energy);
  // Compton terms must join both coefficients before the period's attenuation is formed, so that
  // scattering counts as loss in the exponent too.
  if (fIncludeCompton) {
    mup += GetPlateCompton(energy);
    mug += GetGasCompton(energy);
  }
  // Intensity attenuation of one period; the photons of period i cross the
  // N - i periods behind it, a geometric series.
  const double a = mup * fPlateThickness + mug * fGasThickness;
  // With a = 0.1 and N = 3 the ratio is 0.2592 / 0.0952, about 2.72, which is 1 + 0.905 + 0.819;
  // it approaches N as a becomes small.
  return 4.0 * DiscreteModeSum(energy, gamma, kModes, false) * (1.0 - std::exp(-fPlateCount * a)) /
         (1.0 - std::exp(-a));
}

std::unique_ptr<ZqVProcess> ZqXTRTransparentRegRadModel::CloneForWorker() const {
  // Only an exact type match is copied, as a further derived object would lose its own part; such
  // a class must override this method to get a worker instance.
  if (typeid(*this) != typeid(ZqXTRTransparentRegRadModel)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqXTRTransparentRegRadModel(*this));
}
