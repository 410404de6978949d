/*
 * Prepares per-angle arrays in stages, so that work depending only on energy, Lorentz factor and
 * angle is done once. The constructor fills zones and the interface factor, LayerFactors adds the
 * thickness-dependent factors, and StackPowers raises their product to a power. LayerFactors can
 * be repeated with other thicknesses on the same zones.
 */
#include "zqxrays/xtr/XTRStackBatch.hh"

#include "zqxrays/binding/numerics/VectorMath.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"

ZqXTRStackBatch::ZqXTRStackBatch(const ZqVXTRenergyLoss& radiator, double energy, double gamma,
                                 const double* varAngles, std::size_t count)
    : fCount(count), fVarAngles(varAngles), fMuPlate(radiator.GetPlateLinearPhotoAbs(energy)),
      fMuGas(radiator.GetGasLinearPhotoAbs(energy)), fZonePlate(count), fZoneGas(count), fRe(count),
      fIm(count) {
  ZqVXTRenergyLoss::FormationZones(energy, gamma, radiator.GetPlatePlasmaEnergy2(), varAngles,
                                   fZonePlate.data(), count);
  ZqVXTRenergyLoss::FormationZones(energy, gamma, radiator.GetGasPlasmaEnergy2(), varAngles,
                                   fZoneGas.data(), count);
  // Runs last because it reads both zone arrays filled just above.
  ZqVXTRenergyLoss::OneInterfaceFactors(energy, varAngles, fZonePlate.data(), fZoneGas.data(),
                                        fMuPlate, fMuGas, fRe.data(), fIm.data(), count);
}

ZQ_VECTOR_KERNEL void ZqXTRStackBatch::LayerFactors(double tp, double tg, double alphaPlate,
                                                    double alphaGas) {
  // These six arrays stay empty until this call, which is why StackPowers must come after it.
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
  // Complex product in separate parts: Hp = 0.6 - 0.2i and Hg = 0.5 - 0.4i give H = 0.22 - 0.34i.
  for (std::size_t i = 0; i < fCount; ++i) {
    fHRe[i] = fHpRe[i] * fHgRe[i] - fHpIm[i] * fHgIm[i];
    fHIm[i] = fHpRe[i] * fHgIm[i] + fHpIm[i] * fHgRe[i];
  }
}

void ZqXTRStackBatch::StackPowers(int n, double* re, double* im) const {
  // The caller's re and im must each hold fCount values; H is left unchanged, so several powers
  // can be taken from it.
  ZqXTRLayerFactors::IntegerPowers(fHRe.data(), fHIm.data(), n, re, im, fCount);
}
