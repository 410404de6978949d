#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRTransparentFlux.hh"

namespace {
constexpr double kPlateShape = 10000.0; // recorded for the base, not used here
constexpr double kGasShape = 1000.0;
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

ZqXTRTransparentFlux ZqXTRTransparentRegRadModel::Stack() const {
  return ZqXTRTransparentFlux(Media(), fPlateThickness, fGasThickness, fPlateCount, fIncludeCompton,
                              fVerboseLevel);
}

double ZqXTRTransparentRegRadModel::GetStackFactor(double energy, double gamma,
                                                   double varAngle) const {
  return Stack().StackFactor(energy, gamma, varAngle);
}

double ZqXTRTransparentRegRadModel::SpectralXTRdEdx(double energy) {
  fCurrentEnergy = energy;
  return Stack().Spectrum(energy, fGamma, fTableMaxAngle2);
}

std::unique_ptr<const ZqXTRStackModel> ZqXTRTransparentRegRadModel::MakeStackModel() const {
  return ModelOfKind<ZqXTRTransparentRegRadModel>(Stack());
}

std::unique_ptr<ZqVProcess> ZqXTRTransparentRegRadModel::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}
