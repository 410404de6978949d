#include "zqxrays/xtr/stacks/XTRGammaStack.hh"

#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"
#include "zqxrays/xtr/stacks/XTRStackBatch.hh"

#include <complex>

namespace {
void GammaStackFactors(const ZqXTRMedia& media, double tp, double tg, int n, double alphaPlate,
                       double alphaGas, double energy, double gamma, const double* theta2,
                       double* factors, std::size_t count) {
  ZqVectorKernel([=, &media] {
    ZqXTRStackBatch batch(media, energy, gamma, theta2, count);
    batch.LayerFactors(tp, tg, alphaPlate, alphaGas);
    batch.StackPowers(n);
    const double* powerRe = batch.fPowerRe;
    const double* powerIm = batch.fPowerIm;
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
      const double i2r = ir * ir - ii * ii;
      const double i2i = 2.0 * ir * ii;
      const double stackRe = incoherentRe + (tnr * i2r - tni * i2i);
      const double stackIm = incoherentIm + (tnr * i2i + tni * i2r);
      factors[i] = 2.0 * (batch.fRe[i] * stackRe - batch.fIm[i] * stackIm);
    }
  });
}
} // namespace

ZqXTRGammaStack::ZqXTRGammaStack(const ZqXTRMedia& media, double plateThickness,
                                 double gasThickness, int plateCount, double alphaPlate,
                                 double alphaGas)
    : fMedia(media), fPlateThickness(plateThickness), fGasThickness(gasThickness),
      fPlateCount(plateCount), fAlphaPlate(alphaPlate), fAlphaGas(alphaGas) {}

double ZqXTRGammaStack::StackFactor(double energy, double gamma, double theta2) const {
  using Complex = std::complex<double>;
  const double tp = fPlateThickness;
  const double tg = fGasThickness;
  const int n = fPlateCount;
  const double zp = fMedia.PlateFormationZone(energy, gamma, theta2);
  const double zg = fMedia.GasFormationZone(energy, gamma, theta2);
  const double mup = fMedia.PlateAbsorption(energy);
  const double mug = fMedia.GasAbsorption(energy);

  const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(tp, mup, zp, fAlphaPlate);
  const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(tg, mug, zg, fAlphaGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);
  // Incoherent sum over the n periods plus the interference between them.
  const Complex stack = static_cast<double>(n) * (one - hp) * (one - hg) / (one - h) +
                        (one - hp) * (one - hp) * hg *
                            (one - ZqXTRLayerFactors::IntegerPower(h, n)) / (one - h) / (one - h);
  return 2.0 * (fMedia.OneInterface(energy, gamma, theta2) * stack).real();
}

void ZqXTRGammaStack::StackFactors(double energy, double gamma, const double* theta2,
                                   double* factors, std::size_t count) const {
  GammaStackFactors(fMedia, fPlateThickness, fGasThickness, fPlateCount, fAlphaPlate, fAlphaGas,
                    energy, gamma, theta2, factors, count);
}
