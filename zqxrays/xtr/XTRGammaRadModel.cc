#include "zqxrays/xtr/XTRGammaRadModel.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"

#include <cmath>
#include <complex>
#include <typeinfo>

ZqXTRGammaRadModel::ZqXTRGammaRadModel(ZqLogicalVolume* anEnvelope, double alphaPlate,
                                       double alphaGas, const ZqMaterial* foilMat,
                                       const ZqMaterial* gasMat, double a, double b, int n,
                                       const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << "Gammma distributed X-ray TR radiator model is called" << std::endl;
  fAlphaPlate = alphaPlate;
  fAlphaGas = alphaGas;
  PrintShapeParameters();
  fEmitAtExit = true;
}

double ZqXTRGammaRadModel::GetStackFactor(double energy, double gamma, double varAngle) const {
  using Complex = std::complex<double>;
  const double tp = fPlateThickness;
  const double tg = fGasThickness;
  const double zp = GetPlateFormationZone(energy, gamma, varAngle);
  const double zg = GetGasFormationZone(energy, gamma, varAngle);
  const double mup = GetPlateLinearPhotoAbs(energy);
  const double mug = GetGasLinearPhotoAbs(energy);

  // Intensity transmissions of one plate, one gap and one period, averaged
  // over the thickness distributions.
  const double qp = std::pow(1.0 + mup * tp / fAlphaPlate, -fAlphaPlate);
  const double qg = std::pow(1.0 + mug * tg / fAlphaGas, -fAlphaGas);
  const double q = qp * qg;

  const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(tp, mup, zp, fAlphaPlate);
  const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(tg, mug, zg, fAlphaGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);

  const Complex x1 = (0.5 * (1.0 + qp) * (one + h) - hp - qp * hg) / (one - h);
  const Complex x2 = (qp - hp) * (one - hp) * hg / (one - h) / (q - h);
  const Complex hn = ZqXTRLayerFactors::IntegerPower(h, fPlateCount);
  const double qn = std::pow(q, static_cast<double>(fPlateCount));
  // Sum over the periods of the transmission to the exit.
  const double g = (1.0 - qn) / (1.0 - q);
  const Complex stack = g * x1 + (qn - hn) * x2;
  return 2.0 * (OneInterfaceXTRdEdx(energy, gamma, varAngle) * stack).real();
}

std::unique_ptr<ZqVProcess> ZqXTRGammaRadModel::CloneForWorker() const {
  if (typeid(*this) != typeid(ZqXTRGammaRadModel)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqXTRGammaRadModel(*this));
}
