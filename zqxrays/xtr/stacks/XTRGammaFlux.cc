#include "zqxrays/xtr/stacks/XTRGammaFlux.hh"

#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"
#include "zqxrays/xtr/stacks/XTRStackBatch.hh"

#include <cmath>
#include <complex>

namespace {
// The model's stack factors from the batch's terms and the energy-only
// transmissions Qp, Q, Q^N and G = (1 - Q^N) / (1 - Q), in real terms.
void CombineModelStack(const ZqXTRStackBatch& batch, double qp, double q, double qn, double g,
                       const double* powerRe, const double* powerIm, double* factors) {
  ZqVectorKernel([=, &batch] {
    const std::size_t count = batch.fCount;
    for (std::size_t i = 0; i < count; ++i) {
      const double hpr = batch.fHpRe[i];
      const double hpi = batch.fHpIm[i];
      const double hgr = batch.fHgRe[i];
      const double hgi = batch.fHgIm[i];
      const double hr = batch.fHRe[i];
      const double hi = batch.fHIm[i];
      // 1 / (1 - H) and 1 / (Q - H) through the conjugates.
      const double dr = 1.0 - hr;
      const double di = -hi;
      const double dn = dr * dr + di * di;
      const double ir = dr / dn;
      const double ii = -di / dn;
      const double er = q - hr;
      const double ei = -hi;
      const double en = er * er + ei * ei;
      const double jr = er / en;
      const double ji = -ei / en;
      // X1 = ((1 + Qp)/2 (1 + H) - Hp - Qp Hg) / (1 - H)
      const double half = 0.5 * (1.0 + qp);
      const double ur = half * (1.0 + hr) - hpr - qp * hgr;
      const double ui = half * hi - hpi - qp * hgi;
      const double x1r = ur * ir - ui * ii;
      const double x1i = ur * ii + ui * ir;
      // X2 = (Qp - Hp)(1 - Hp) Hg / (1 - H) / (Q - H)
      const double ar = qp - hpr;
      const double ai = -hpi;
      const double br = 1.0 - hpr;
      const double bi = -hpi;
      const double abr = ar * br - ai * bi;
      const double abi = ar * bi + ai * br;
      const double tr = abr * hgr - abi * hgi;
      const double ti = abr * hgi + abi * hgr;
      const double t1r = tr * ir - ti * ii;
      const double t1i = tr * ii + ti * ir;
      const double x2r = t1r * jr - t1i * ji;
      const double x2i = t1r * ji + t1i * jr;
      // S = G X1 + (Q^N - H^N) X2
      const double mr = qn - powerRe[i];
      const double mi = -powerIm[i];
      const double sr = g * x1r + (mr * x2r - mi * x2i);
      const double si = g * x1i + (mr * x2i + mi * x2r);
      factors[i] = 2.0 * (batch.fRe[i] * sr - batch.fIm[i] * si);
    }
  });
}
} // namespace

double ZqXTRGammaFlux::StackFactor(double energy, double gamma, double theta2) const {
  using Complex = std::complex<double>;
  const double tp = fPlateThickness;
  const double tg = fGasThickness;
  const double zp = fMedia.PlateFormationZone(energy, gamma, theta2);
  const double zg = fMedia.GasFormationZone(energy, gamma, theta2);
  const double mup = fMedia.PlateAbsorption(energy);
  const double mug = fMedia.GasAbsorption(energy);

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
  return 2.0 * (fMedia.OneInterface(energy, gamma, theta2) * stack).real();
}

void ZqXTRGammaFlux::StackFactors(double energy, double gamma, const double* theta2,
                                  double* factors, std::size_t count) const {
  ZqXTRStackBatch batch(fMedia, energy, gamma, theta2, count);
  const double tp = fPlateThickness;
  const double tg = fGasThickness;
  const double mup = batch.fMuPlate;
  const double mug = batch.fMuGas;
  // The energy-only terms, as in StackFactor.
  const double qp = std::pow(1.0 + mup * tp / fAlphaPlate, -fAlphaPlate);
  const double qg = std::pow(1.0 + mug * tg / fAlphaGas, -fAlphaGas);
  const double q = qp * qg;
  const double qn = std::pow(q, static_cast<double>(fPlateCount));
  const double g = (1.0 - qn) / (1.0 - q);
  batch.LayerFactors(tp, tg, fAlphaPlate, fAlphaGas);
  batch.StackPowers(fPlateCount);
  CombineModelStack(batch, qp, q, qn, g, batch.fPowerRe, batch.fPowerIm, factors);
}
