#include "zqxrays/xtr/XTRRegularRadModel.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRRegularFlux.hh"

ZqXTRRegularRadModel::ZqXTRRegularRadModel(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                                           const ZqMaterial* gasMat, double a, double b, int n,
                                           const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << " XTR Regular discrete radiator model is called" << std::endl;
  fEmitAtExit = true;
  fResonanceAngleTables = true;
}

ZqXTRRegularFlux ZqXTRRegularRadModel::Stack() const {
  return ZqXTRRegularFlux(Media(), fPlateThickness, fGasThickness, fPlateCount, fVerboseLevel);
}

double ZqXTRRegularRadModel::GetStackFactor(double energy, double gamma, double varAngle) const {
  return Stack().StackFactor(energy, gamma, varAngle);
}

double ZqXTRRegularRadModel::SpectralXTRdEdx(double energy) {
  fCurrentEnergy = energy;
  return Stack().Spectrum(energy, fGamma, fTableMaxAngle2);
}

std::unique_ptr<const ZqXTRStackModel> ZqXTRRegularRadModel::MakeStackModel() const {
  return ModelOfKind<ZqXTRRegularRadModel>(Stack());
}

std::unique_ptr<ZqVProcess> ZqXTRRegularRadModel::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}
