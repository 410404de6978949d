#include "zqxrays/xtr/GammaXTRadiator.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"

#include <complex>
#include <typeinfo>

ZqGammaXTRadiator::ZqGammaXTRadiator(ZqLogicalVolume* anEnvelope, double alphaPlate,
                                     double alphaGas, const ZqMaterial* foilMat,
                                     const ZqMaterial* gasMat, double a, double b, int n,
                                     const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << "Gammma distributed X-ray TR radiator model is called" << std::endl;
  fAlphaPlate = alphaPlate;
  fAlphaGas = alphaGas;
  PrintShapeParameters();
}

double ZqGammaXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  return GammaStackFactor(*this, fPlateThickness, fGasThickness, fPlateCount, fAlphaPlate,
                          fAlphaGas, energy, gamma, varAngle);
}

double ZqGammaXTRadiator::GammaStackFactor(const ZqVXTRenergyLoss& radiator, double tp, double tg,
                                           int n, double alphaPlate, double alphaGas, double energy,
                                           double gamma, double varAngle) {
  using Complex = std::complex<double>;
  const double zp = radiator.GetPlateFormationZone(energy, gamma, varAngle);
  const double zg = radiator.GetGasFormationZone(energy, gamma, varAngle);
  const double mup = radiator.GetPlateLinearPhotoAbs(energy);
  const double mug = radiator.GetGasLinearPhotoAbs(energy);

  const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(tp, mup, zp, alphaPlate);
  const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(tg, mug, zg, alphaGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);
  // Incoherent sum over the n periods plus the interference between them.
  const Complex stack = static_cast<double>(n) * (one - hp) * (one - hg) / (one - h) +
                        (one - hp) * (one - hp) * hg *
                            (one - ZqXTRLayerFactors::IntegerPower(h, n)) / (one - h) / (one - h);
  return 2.0 * (radiator.OneInterfaceXTRdEdx(energy, gamma, varAngle) * stack).real();
}

std::unique_ptr<ZqVProcess> ZqGammaXTRadiator::CloneForWorker() const {
  if (typeid(*this) != typeid(ZqGammaXTRadiator)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqGammaXTRadiator(*this));
}
