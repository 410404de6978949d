// The terms that the batched stack factors of the gamma-distributed radiators
// and the straw tube share, at one photon energy and Lorentz factor for a
// batch of squared angles: the plate and gas formation zones, the
// single-interface factor F, the gamma layer factors Hp, Hg and H = Hp Hg, as
// arrays of real and imaginary parts, and H^n. The absorption coefficients
// depend on the energy only and are fetched once.
#pragma once

#include <cstddef>
#include <memory>

class ZqXTRMedia;

class ZqXTRStackBatch {
public:
  // Zones, absorption and F at the angles (not copied: they must outlive the batch).
  ZqXTRStackBatch(const ZqXTRMedia& media, double energy, double gamma, const double* theta2,
                  std::size_t count);

  // Hp and Hg for mean thicknesses tp, tg (mm) and shapes alphaPlate, alphaGas; H.
  void LayerFactors(double tp, double tg, double alphaPlate, double alphaGas);
  // H^n into fPowerRe, fPowerIm (after LayerFactors).
  void StackPowers(int n);

  std::size_t fCount;
  const double* fTheta2; // rad^2
  double fMuPlate;       // 1/mm
  double fMuGas;         // 1/mm
  // Arrays of fCount values each, in one block.
  double* fZonePlate; // mm
  double* fZoneGas;   // mm
  double* fRe;        // F, 1/MeV
  double* fIm;
  double *fHpRe, *fHpIm, *fHgRe, *fHgIm, *fHRe, *fHIm, *fPowerRe, *fPowerIm;

private:
  static constexpr std::size_t kArrays = 12;
  std::unique_ptr<double[]> fStorage;
};
