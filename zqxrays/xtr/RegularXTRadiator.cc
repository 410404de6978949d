#include "zqxrays/xtr/RegularXTRadiator.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRRegularStack.hh"

namespace {
constexpr double kPlateShape = 10000.0; // gamma shape of the plate thicknesses
constexpr double kGasShape = 1000.0;    // gamma shape of the gap thicknesses
} // namespace

ZqRegularXTRadiator::ZqRegularXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                                         const ZqMaterial* gasMat, double a, double b, int n,
                                         const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << "Regular X-ray TR  radiator EM process is called" << std::endl;
  fAlphaPlate = kPlateShape;
  fAlphaGas = kGasShape;
  PrintShapeParameters();
  fResonanceAngleTables = true;
}

ZqXTRRegularStack ZqRegularXTRadiator::Stack() const {
  return ZqXTRRegularStack(Media(), fPlateThickness, fGasThickness, fPlateCount, fAlphaPlate,
                           fAlphaGas, fVerboseLevel);
}

double ZqRegularXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  return Stack().StackFactor(energy, gamma, varAngle);
}

void ZqRegularXTRadiator::GetStackFactors(double energy, double gamma, const double* varAngles,
                                          double* factors, std::size_t count) const {
  Stack().StackFactors(energy, gamma, varAngles, factors, count);
}

double ZqRegularXTRadiator::SpectralXTRdEdx(double energy) {
  fCurrentEnergy = energy;
  return Stack().Spectrum(energy, fGamma, fTableMaxAngle2);
}

std::unique_ptr<const ZqXTRStackModel> ZqRegularXTRadiator::MakeStackModel() const {
  return ModelOfKind<ZqRegularXTRadiator>(Stack());
}

std::unique_ptr<ZqVProcess> ZqRegularXTRadiator::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}
