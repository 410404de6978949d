#include "zqxrays/xtr/stacks/XTRStrawTube.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/VectorForms.hh"
#include "zqxrays/xtr/stacks/XTRLayerFactors.hh"
#include "zqxrays/xtr/stacks/XTRStackBatch.hh"

#include <memory>

namespace {
using ZqPhysicalConstants::kHbarc;

// The straw's stack factors from the layer factors Hp, Hg, H and the complex
// zones of medium, wall and gas, in real terms, on arrays that do not overlap
// (so that the loop is vectorised).
void StrawFactors(std::size_t count, double energy, const double* __restrict theta2,
                  const double* __restrict hpRe, const double* __restrict hpIm,
                  const double* __restrict hgRe, const double* __restrict hgIm,
                  const double* __restrict hRe, const double* __restrict hIm,
                  const double* __restrict mediumRe, const double* __restrict mediumIm,
                  const double* __restrict wallRe, const double* __restrict wallIm,
                  const double* __restrict gasRe, const double* __restrict gasIm,
                  double* __restrict factors) {
  for (std::size_t i = 0; i < count; ++i) {
    const double hpr = hpRe[i];
    const double hpi = hpIm[i];
    // a = wall - gas, b = medium - wall; 1 - Hg; 1 - H Hp.
    const double ar = wallRe[i] - gasRe[i];
    const double ai = wallIm[i] - gasIm[i];
    const double br = mediumRe[i] - wallRe[i];
    const double bi = mediumIm[i] - wallIm[i];
    const double gr = 1.0 - hgRe[i];
    const double gi = -hgIm[i];
    const double kr = 1.0 - (hRe[i] * hpr - hIm[i] * hpi);
    const double ki = -(hRe[i] * hpi + hIm[i] * hpr);
    // Re(S), S = a^2 (1 - Hg) + b^2 (1 - H Hp) + 2 a b Hp (1 - Hg)
    const double a2r = ar * ar - ai * ai;
    const double a2i = 2.0 * ar * ai;
    const double b2r = br * br - bi * bi;
    const double b2i = 2.0 * br * bi;
    const double abr = 2.0 * (ar * br - ai * bi);
    const double abi = 2.0 * (ar * bi + ai * br);
    const double phr = abr * hpr - abi * hpi;
    const double phi = abr * hpi + abi * hpr;
    const double s = (a2r * gr - a2i * gi) + (b2r * kr - b2i * ki) + (phr * gr - phi * gi);
    factors[i] = 2.0 * (energy * theta2[i] / kHbarc / kHbarc) * s;
  }
}

void CombineStrawStack(const ZqXTRStackBatch& batch, double energy, const double* mediumRe,
                       const double* mediumIm, const double* wallRe, const double* wallIm,
                       const double* gasRe, const double* gasIm, double* factors) {
  const std::size_t count = batch.fCount;
  const double* theta2 = batch.fTheta2;
  const double* hpRe = batch.fHpRe;
  const double* hpIm = batch.fHpIm;
  const double* hgRe = batch.fHgRe;
  const double* hgIm = batch.fHgIm;
  const double* hRe = batch.fHRe;
  const double* hIm = batch.fHIm;
  ZqVectorKernel([=] {
    StrawFactors(count, energy, theta2, hpRe, hpIm, hgRe, hgIm, hRe, hIm, mediumRe, mediumIm,
                 wallRe, wallIm, gasRe, gasIm, factors);
  });
}
} // namespace

ZqXTRStrawTube::ZqXTRStrawTube(const ZqXTRMedia& media, double wallThickness, double gasThickness,
                               double alphaPlate, double alphaGas, double mediumPlasmaEnergy2,
                               const ZqSandiaTable& mediumAbsorption)
    : fMedia(media), fWallThickness(wallThickness), fGasThickness(gasThickness),
      fAlphaPlate(alphaPlate), fAlphaGas(alphaGas), fMediumPlasmaEnergy2(mediumPlasmaEnergy2),
      fMediumAbsorption(&mediumAbsorption) {}

double ZqXTRStrawTube::MediumAbsorption(double energy) const {
  return ZqXTRMedia::SandiaLinearAbsorption(*fMediumAbsorption, energy);
}

double ZqXTRStrawTube::MediumFormationZone(double energy, double gamma, double theta2) const {
  return ZqXTRMedia::FormationZone(energy, gamma, theta2, fMediumPlasmaEnergy2);
}

std::complex<double> ZqXTRStrawTube::MediumComplexZone(double energy, double gamma,
                                                       double theta2) const {
  return ZqXTRMedia::ComplexFormationZone(MediumFormationZone(energy, gamma, theta2),
                                          MediumAbsorption(energy));
}

double ZqXTRStrawTube::StackFactor(double energy, double gamma, double theta2) const {
  using Complex = std::complex<double>;
  const double zp = fMedia.PlateFormationZone(energy, gamma, theta2);
  const double zg = fMedia.GasFormationZone(energy, gamma, theta2);
  const double mup = fMedia.PlateAbsorption(energy);
  const double mug = fMedia.GasAbsorption(energy);

  const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(fWallThickness, mup, zp, fAlphaPlate);
  const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(fGasThickness, mug, zg, fAlphaGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);

  const Complex medium = MediumComplexZone(energy, gamma, theta2);
  const Complex wall = fMedia.PlateComplexZone(energy, gamma, theta2);
  const Complex gas = fMedia.GasComplexZone(energy, gamma, theta2);
  // Boundary amplitudes: wall against gas, and medium against wall.
  const Complex a = wall - gas;
  const Complex b = medium - wall;
  const Complex stack = a * a * (one - hg) + b * b * (one - h * hp) + 2.0 * a * b * hp * (one - hg);
  return 2.0 * (energy * theta2 / kHbarc / kHbarc) * stack.real();
}

void ZqXTRStrawTube::StackFactors(double energy, double gamma, const double* theta2,
                                  double* factors, std::size_t count) const {
  ZqXTRStackBatch batch(fMedia, energy, gamma, theta2, count);
  batch.LayerFactors(fWallThickness, fGasThickness, fAlphaPlate, fAlphaGas);
  // The complex zones of medium, wall and gas in one block.
  const std::unique_ptr<double[]> zones(new double[6 * count]);
  double* mediumRe = zones.get();
  double* mediumIm = mediumRe + count;
  double* wallRe = mediumIm + count;
  double* wallIm = wallRe + count;
  double* gasRe = wallIm + count;
  double* gasIm = gasRe + count;
  ZqXTRMedia::FormationZones(energy, gamma, fMediumPlasmaEnergy2, theta2, mediumRe, count);
  ZqXTRMedia::ComplexFormationZones(mediumRe, MediumAbsorption(energy), mediumRe, mediumIm, count);
  ZqXTRMedia::ComplexFormationZones(batch.fZonePlate, batch.fMuPlate, wallRe, wallIm, count);
  ZqXTRMedia::ComplexFormationZones(batch.fZoneGas, batch.fMuGas, gasRe, gasIm, count);
  CombineStrawStack(batch, energy, mediumRe, mediumIm, wallRe, wallIm, gasRe, gasIm, factors);
}
