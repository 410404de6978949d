/*
 * Describes a stack of fixed thicknesses by two separate routes. Stack factors at a given angle
 * come from the gamma radiator's static functions, called with this object's thicknesses and
 * narrow shapes. The spectral density does not use them: it multiplies a sum over interference
 * modes by a weight for the absorption in the stack.
 */
#include "zqxrays/xtr/RegularXTRadiator.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/GammaXTRadiator.hh"

#include <cmath>
#include <typeinfo>

namespace {
// A gamma distribution has a relative spread of one over the root of its shape, so this is 1 % for
// the plates and about 3.2 % for the gaps.
constexpr double kPlateShape = 10000.0; // gamma shape of the plate thicknesses
constexpr double kGasShape = 1000.0;    // gamma shape of the gap thicknesses
constexpr int kModes = 50;              // interference orders summed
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

double ZqRegularXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  return ZqGammaXTRadiator::GammaStackFactor(*this, fPlateThickness, fGasThickness, fPlateCount,
                                             fAlphaPlate, fAlphaGas, energy, gamma, varAngle);
}

void ZqRegularXTRadiator::GetStackFactors(double energy, double gamma, const double* varAngles,
                                          double* factors, std::size_t count) const {
  ZqGammaXTRadiator::GammaStackFactors(*this, fPlateThickness, fGasThickness, fPlateCount,
                                       fAlphaPlate, fAlphaGas, energy, gamma, varAngles, factors,
                                       count);
}

double ZqRegularXTRadiator::SpectralXTRdEdx(double energy, double gamma, double) const {
  // The weight 1 - d + 2 N d runs linearly from 1 at d = 0 to 2 N at d = 1; with N = 100 and d =
  // 0.5 it is 100.5. The caller's angle limit plays no part.
  const double d = StackDamping(energy);
  if (fVerboseLevel > 2) {
    Zqcout << " dump = " << d << std::endl;
  }
  // Photons formed deep in the stack are damped; those of the last periods escape.
  return (1.0 - d + 2.0 * fPlateCount * d) * 2.0 * DiscreteModeSum(energy, gamma, kModes, true);
}

std::unique_ptr<ZqVProcess> ZqRegularXTRadiator::CloneForWorker() const {
  // Null for a derived type, which would otherwise be copied only in part.
  if (typeid(*this) != typeid(ZqRegularXTRadiator)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqRegularXTRadiator(*this));
}
