#include "zqxrays/xtr/stacks/XTRStackBatch.hh"

#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"
#include "zqxrays/xtr/stacks/XTRMedia.hh"

ZqXTRStackBatch::ZqXTRStackBatch(const ZqXTRMedia& media, double energy, double gamma,
                                 const double* theta2, std::size_t count)
    : fCount(count), fTheta2(theta2), fMuPlate(media.PlateAbsorption(energy)),
      fMuGas(media.GasAbsorption(energy)), fStorage(new double[kArrays * count]) {
  double** arrays[kArrays] = {&fZonePlate, &fZoneGas, &fRe,  &fIm,  &fHpRe,    &fHpIm,
                              &fHgRe,      &fHgIm,    &fHRe, &fHIm, &fPowerRe, &fPowerIm};
  for (std::size_t k = 0; k < kArrays; ++k) {
    *arrays[k] = fStorage.get() + k * count;
  }
  media.ZonesAndOneInterface(energy, gamma, theta2, fMuPlate, fMuGas, fZonePlate, fZoneGas, fRe,
                             fIm, count);
}

void ZqXTRStackBatch::LayerFactors(double tp, double tg, double alphaPlate, double alphaGas) {
  ZqXTRLayerFactors::GammaLayerFactors(tp, fMuPlate, alphaPlate, fZonePlate, fHpRe, fHpIm, fCount);
  ZqXTRLayerFactors::GammaLayerFactors(tg, fMuGas, alphaGas, fZoneGas, fHgRe, fHgIm, fCount);
  const std::size_t count = fCount;
  const double* hpRe = fHpRe;
  const double* hpIm = fHpIm;
  const double* hgRe = fHgRe;
  const double* hgIm = fHgIm;
  double* hRe = fHRe;
  double* hIm = fHIm;
  ZqVectorKernel([=] {
    for (std::size_t i = 0; i < count; ++i) {
      hRe[i] = hpRe[i] * hgRe[i] - hpIm[i] * hgIm[i];
      hIm[i] = hpRe[i] * hgIm[i] + hpIm[i] * hgRe[i];
    }
  });
}

void ZqXTRStackBatch::StackPowers(int n) {
  ZqXTRLayerFactors::IntegerPowers(fHRe, fHIm, n, fPowerRe, fPowerIm, fCount);
}
