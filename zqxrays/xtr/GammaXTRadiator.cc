/*
 * Computes the interference factor of a stack of foils and gaps with gamma-distributed thicknesses
 * in two forms: complex arithmetic for one angle, and separate real and imaginary arrays for many
 * angles. Both static functions take media and interface amplitude from the radiator passed in,
 * but thicknesses, period count and shapes as arguments, so another radiator class can use them
 * with its own values. The two forms express one formula and have to be changed together.
 */
#include "zqxrays/xtr/GammaXTRadiator.hh"

#include "zqxrays/binding/numerics/VectorMath.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"
#include "zqxrays/xtr/XTRStackBatch.hh"

#include <complex>
#include <typeinfo>
#include <vector>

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

double ZqGammaXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  return GammaStackFactor(*this, fPlateThickness, fGasThickness, fPlateCount, fAlphaPlate,
                          fAlphaGas, energy, gamma, varAngle);
}

void ZqGammaXTRadiator::GetStackFactors(double energy, double gamma, const double* varAngles,
                                        double* factors, std::size_t count) const {
  GammaStackFactors(*this, fPlateThickness, fGasThickness, fPlateCount, fAlphaPlate, fAlphaGas,
                    energy, gamma, varAngles, factors, count);
}

double ZqGammaXTRadiator::GammaStackFactor(const ZqVXTRenergyLoss& radiator, double tp, double tg,
                                           int n, double alphaPlate, double alphaGas, double energy,
                                           double gamma, double varAngle) {
  using Complex = std::complex<double>;
  const double zp = radiator.GetPlateFormationZone(energy, gamma, varAngle);
  const double zg = radiator.GetGasFormationZone(energy, gamma, varAngle);
  // Absorption depends on the energy alone, while the formation zones above also change with the
  // angle and the Lorentz factor.
  const double mup = radiator.GetPlateLinearPhotoAbs(energy);
  const double mug = radiator.GetGasLinearPhotoAbs(energy);

  const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(tp, mup, zp, alphaPlate);
  const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(tg, mug, zg, alphaGas);
  // Transmission through one whole period. Both terms below divide by 1 - H, so H must differ from
  // 1. With Hp = 0.5, Hg = 0.8 and n = 2, H is 0.4 and the terms are 0.333 and 0.467, together
  // 0.8. For n = 1 the sum reduces to 1 - Hp, here 0.5.
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);
  // Incoherent sum over the n periods plus the interference between them.
  const Complex stack = static_cast<double>(n) * (one - hp) * (one - hg) / (one - h) +
                        (one - hp) * (one - hp) * hg *
                            (one - ZqXTRLayerFactors::IntegerPower(h, n)) / (one - h) / (one - h);
  // The real part comes last, because the imaginary parts of the amplitude and the stack term also
  // contribute to it when multiplied.
  return 2.0 * (radiator.OneInterfaceXTRdEdx(energy, gamma, varAngle) * stack).real();
}

std::unique_ptr<ZqVProcess> ZqGammaXTRadiator::CloneForWorker() const {
  // Requires the exact type: a derived class that does not override this method gets null instead
  // of a copy cut down to the base.
  if (typeid(*this) != typeid(ZqGammaXTRadiator)) {
    return nullptr;
  }
  // The copy constructor is protected, so std::make_unique could not call it; new inside the class
  // can.
  return std::unique_ptr<ZqVProcess>(new ZqGammaXTRadiator(*this));
}

ZQ_VECTOR_KERNEL void ZqGammaXTRadiator::GammaStackFactors(const ZqVXTRenergyLoss& radiator,
                                                           double tp, double tg, int n,
                                                           double alphaPlate, double alphaGas,
                                                           double energy, double gamma,
                                                           const double* varAngles, double* factors,
                                                           std::size_t count) {
  ZqXTRStackBatch batch(radiator, energy, gamma, varAngles, count);
  // The layer factors come first, since the powers H^n taken next are built from their product H.
  batch.LayerFactors(tp, tg, alphaPlate, alphaGas);
  std::vector<double> powerRe(count);
  std::vector<double> powerIm(count);
  batch.StackPowers(n, powerRe.data(), powerIm.data());
  const double periods = static_cast<double>(n);
  for (std::size_t i = 0; i < count; ++i) {
    // The stack factor in real terms: 1 - Hp, 1 - Hg, 1 - H, and 1 / (1 - H)
    // through the conjugate over the squared modulus.
    const double apr = 1.0 - batch.fHpRe[i];
    const double api = -batch.fHpIm[i];
    const double agr = 1.0 - batch.fHgRe[i];
    const double agi = -batch.fHgIm[i];
    const double dr = 1.0 - batch.fHRe[i];
    const double di = -batch.fHIm[i];
    // For 1 - H = 0.3 + 0.4i the squared modulus is 0.25 and the inverse 1.2 - 1.6i; their product
    // is 1 again.
    const double norm = dr * dr + di * di;
    const double ir = dr / norm;
    const double ii = -di / norm;
    // n (1 - Hp)(1 - Hg) / (1 - H)
    const double pgr = apr * agr - api * agi;
    const double pgi = apr * agi + api * agr;
    const double incoherentRe = periods * (pgr * ir - pgi * ii);
    const double incoherentIm = periods * (pgr * ii + pgi * ir);
    // (1 - Hp)^2 Hg (1 - H^n) / (1 - H)^2
    const double p2r = apr * apr - api * api;
    const double p2i = 2.0 * apr * api;
    const double thr = p2r * batch.fHgRe[i] - p2i * batch.fHgIm[i];
    const double thi = p2r * batch.fHgIm[i] + p2i * batch.fHgRe[i];
    const double nr = 1.0 - powerRe[i];
    const double ni = -powerIm[i];
    const double tnr = thr * nr - thi * ni;
    const double tni = thr * ni + thi * nr;
    // Squaring the inverse already at hand gives 1 / (1 - H)^2 without a further division.
    const double i2r = ir * ir - ii * ii;
    const double i2i = 2.0 * ir * ii;
    const double stackRe = incoherentRe + (tnr * i2r - tni * i2i);
    const double stackIm = incoherentIm + (tnr * i2i + tni * i2r);
    // Only the real part of F times the stack is needed, hence the minus sign before the product
    // of the imaginary parts.
    factors[i] = 2.0 * (batch.fRe[i] * stackRe - batch.fIm[i] * stackIm);
  }
}
