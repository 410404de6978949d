#include "zqxrays/xtr/XTRGammaRadModel.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRGammaFlux.hh"

ZqXTRGammaRadModel::ZqXTRGammaRadModel(ZqLogicalVolume* anEnvelope, double alphaPlate,
                                       double alphaGas, const ZqMaterial* foilMat,
                                       const ZqMaterial* gasMat, double a, double b, int n,
                                       const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << "Gammma distributed X-ray TR radiator model is called" << std::endl;
  // The base leaves both shapes at 0 and the stack factors divide by them, so they are set here,
  // before PrintShapeParameters reads them.
  fAlphaPlate = alphaPlate;
  fAlphaGas = alphaGas;
  PrintShapeParameters();
  // The stack factor already contains the absorption up to the exit; a photon started inside the
  // envelope would be attenuated a second time.
  fEmitAtExit = true;
}

ZqXTRGammaFlux ZqXTRGammaRadModel::Stack() const {
  return ZqXTRGammaFlux(Media(), fPlateThickness, fGasThickness, fPlateCount, fAlphaPlate,
                        fAlphaGas);
}

double ZqXTRGammaRadModel::GetStackFactor(double energy, double gamma, double varAngle) const {
  return Stack().StackFactor(energy, gamma, varAngle);
}

void ZqXTRGammaRadModel::GetStackFactors(double energy, double gamma, const double* varAngles,
                                         double* factors, std::size_t count) const {
  Stack().StackFactors(energy, gamma, varAngles, factors, count);
}

std::unique_ptr<const ZqXTRStackModel> ZqXTRGammaRadModel::MakeStackModel() const {
  return ModelOfKind<ZqXTRGammaRadModel>(Stack());
}

std::unique_ptr<ZqVProcess> ZqXTRGammaRadModel::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}
