#include "zqxrays/xtr/GammaXTRadiator.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRGammaStack.hh"

ZqGammaXTRadiator::ZqGammaXTRadiator(ZqLogicalVolume* anEnvelope, double alphaPlate,
                                     double alphaGas, const ZqMaterial* foilMat,
                                     const ZqMaterial* gasMat, double a, double b, int n,
                                     const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << "Gammma distributed X-ray TR radiator model is called" << std::endl;
  // PrintShapeParameters takes no arguments, so the shapes have to be stored before it is called.
  fAlphaPlate = alphaPlate;
  fAlphaGas = alphaGas;
  PrintShapeParameters();
}

ZqXTRGammaStack ZqGammaXTRadiator::Stack() const {
  return ZqXTRGammaStack(Media(), fPlateThickness, fGasThickness, fPlateCount, fAlphaPlate,
                         fAlphaGas);
}

double ZqGammaXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  return Stack().StackFactor(energy, gamma, varAngle);
}

void ZqGammaXTRadiator::GetStackFactors(double energy, double gamma, const double* varAngles,
                                        double* factors, std::size_t count) const {
  Stack().StackFactors(energy, gamma, varAngles, factors, count);
}

std::unique_ptr<const ZqXTRStackModel> ZqGammaXTRadiator::MakeStackModel() const {
  return ModelOfKind<ZqGammaXTRadiator>(Stack());
}

std::unique_ptr<ZqVProcess> ZqGammaXTRadiator::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}
