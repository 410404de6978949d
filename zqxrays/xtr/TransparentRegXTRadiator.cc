#include "zqxrays/xtr/TransparentRegXTRadiator.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRTransparentStack.hh"

namespace {
constexpr double kPlateShape = 10000.0; // recorded for the base, not used here
constexpr double kGasShape = 1000.0;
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

ZqXTRTransparentStack ZqTransparentRegXTRadiator::Stack() const {
  return ZqXTRTransparentStack(Media(), fPlateThickness, fGasThickness, fPlateCount, fVerboseLevel);
}

double ZqTransparentRegXTRadiator::GetStackFactor(double energy, double gamma,
                                                  double varAngle) const {
  return Stack().StackFactor(energy, gamma, varAngle);
}

double ZqTransparentRegXTRadiator::SpectralXTRdEdx(double energy) {
  fCurrentEnergy = energy;
  return Stack().Spectrum(energy, fGamma, fTableMaxAngle2);
}

std::unique_ptr<const ZqXTRStackModel> ZqTransparentRegXTRadiator::MakeStackModel() const {
  return ModelOfKind<ZqTransparentRegXTRadiator>(Stack());
}

std::unique_ptr<ZqVProcess> ZqTransparentRegXTRadiator::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}
