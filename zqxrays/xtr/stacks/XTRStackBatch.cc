#include "zqxrays/xtr/stacks/XTRStackBatch.hh"

#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"
#include "zqxrays/xtr/stacks/XTRMedia.hh"

ZqXTRStackBatch::ZqXTRStackBatch(const ZqXTRMedia& media, double energy, double gamma,
                                 const double* theta2, std::size_t count)
    : fCount(count), fTheta2(theta2), fMuPlate(media.PlateAbsorption(energy)),
      fMuGas(media.GasAbsorption(energy)), fZonePlate(count), fZoneGas(count), fRe(count),
      fIm(count) {
  media.ZonesAndOneInterface(energy, gamma, theta2, fMuPlate, fMuGas, fZonePlate.data(),
                             fZoneGas.data(), fRe.data(), fIm.data(), count);
}

void ZqXTRStackBatch::LayerFactors(double tp, double tg, double alphaPlate, double alphaGas) {
  ZqVectorKernel([=] {
    fHpRe.resize(fCount);
    fHpIm.resize(fCount);
    fHgRe.resize(fCount);
    fHgIm.resize(fCount);
    fHRe.resize(fCount);
    fHIm.resize(fCount);
    ZqXTRLayerFactors::GammaLayerFactors(tp, fMuPlate, alphaPlate, fZonePlate.data(), fHpRe.data(),
                                         fHpIm.data(), fCount);
    ZqXTRLayerFactors::GammaLayerFactors(tg, fMuGas, alphaGas, fZoneGas.data(), fHgRe.data(),
                                         fHgIm.data(), fCount);
    for (std::size_t i = 0; i < fCount; ++i) {
      fHRe[i] = fHpRe[i] * fHgRe[i] - fHpIm[i] * fHgIm[i];
      fHIm[i] = fHpRe[i] * fHgIm[i] + fHpIm[i] * fHgRe[i];
    }
  });
}

void ZqXTRStackBatch::StackPowers(int n, double* re, double* im) const {
  ZqXTRLayerFactors::IntegerPowers(fHRe.data(), fHIm.data(), n, re, im, fCount);
}
