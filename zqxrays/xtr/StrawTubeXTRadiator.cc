/*
 * Treats one straw as a radiator of a single period with a third material around it, so two kinds
 * of boundary contribute: medium against wall and wall against gas. The base class holds the wall
 * as its plate and the gas as its gap, while the medium's plasma energy and absorption table are
 * kept here. GetStackFactor evaluates one angle in complex arithmetic; GetStackFactors prepares
 * arrays for many angles and leaves the same formula to CombineStrawStack, so the two have to stay
 * in step.
 */
#include "zqxrays/xtr/StrawTubeXTRadiator.hh"

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/VectorMath.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/TableKey.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"
#include "zqxrays/xtr/XTRStackBatch.hh"

#include <cmath>
#include <typeinfo>
#include <vector>

namespace {
using ZqPhysicalConstants::kHbarc;
// Shape parameters of the wall and gas path lengths of tracks crossing the tube.
constexpr double kUniformWallShape = 0.3333333333333333;
// The relative spread of a gamma distribution is one over the root of its shape: about 28 % for
// 12.4 and 45 % for 5, but 173 % for the wall's one third and 141 % for one half.
constexpr double kUniformGasShape = 12.4;
constexpr double kIsotropicWallShape = 0.5;
constexpr double kIsotropicGasShape = 5.0;

// The straw's stack factors from the batch's layer factors and the complex
// zones of medium, wall and gas, in real terms.
ZQ_VECTOR_KERNEL void CombineStrawStack(const ZqXTRStackBatch& batch, double energy,
                                        const double* mediumRe, const double* mediumIm,
                                        const double* wallRe, const double* wallIm,
                                        const double* gasRe, const double* gasIm, double* factors) {
  const double* varAngles = batch.fVarAngles;
  // Every input array and the output must hold at least this many values; the loop checks no
  // bounds.
  const std::size_t count = batch.fCount;
  for (std::size_t i = 0; i < count; ++i) {
    const double hpr = batch.fHpRe[i];
    const double hpi = batch.fHpIm[i];
    // a = wall - gas, b = medium - wall; 1 - Hg; 1 - H Hp.
    const double ar = wallRe[i] - gasRe[i];
    const double ai = wallIm[i] - gasIm[i];
    const double br = mediumRe[i] - wallRe[i];
    const double bi = mediumIm[i] - wallIm[i];
    const double gr = 1.0 - batch.fHgRe[i];
    const double gi = -batch.fHgIm[i];
    // H already contains one Hp, so H Hp stands for both walls and the gas between them. With Hp =
    // 0.5 and Hg = 0.8, H is 0.4 and the real part here is 1 - 0.2 = 0.8.
    const double kr = 1.0 - (batch.fHRe[i] * hpr - batch.fHIm[i] * hpi);
    const double ki = -(batch.fHRe[i] * hpi + batch.fHIm[i] * hpr);
    // Re(S), S = a^2 (1 - Hg) + b^2 (1 - H Hp) + 2 a b Hp (1 - Hg)
    const double a2r = ar * ar - ai * ai;
    const double a2i = 2.0 * ar * ai;
    const double b2r = br * br - bi * bi;
    const double b2i = 2.0 * br * bi;
    // The factor 2 of the mixed term enters here, so the products with Hp below already carry it.
    const double abr = 2.0 * (ar * br - ai * bi);
    const double abi = 2.0 * (ar * bi + ai * br);
    const double phr = abr * hpr - abi * hpi;
    const double phi = abr * hpi + abi * hpr;
    // Each bracket is the real part of one complex product; the imaginary part of S is never
    // needed.
    const double s = (a2r * gr - a2i * gi) + (b2r * kr - b2i * ki) + (phr * gr - phi * gi);
    factors[i] = 2.0 * (energy * varAngles[i] / kHbarc / kHbarc) * s;
  }
}
} // namespace

// The medium must not be null, since its index, density and name are read here. The fixed period
// count of 1 handed to the base stands for the single tube.
ZqStrawTubeXTRadiator::ZqStrawTubeXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* wallMat,
                                             const ZqMaterial* gasMat, double wallThickness,
                                             double gasThickness, const ZqMaterial* mediumMat,
                                             bool uniformTracks, const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, wallMat, gasMat, wallThickness, gasThickness, 1, processName,
                       fElectromagnetic) {
  if (fVerboseLevel > 0) {
    Zqcout << "Straw tube X-ray TR  radiator EM process is called" << std::endl;
  }
  fAlphaPlate = uniformTracks ? kUniformWallShape : kIsotropicWallShape;
  fAlphaGas = uniformTracks ? kUniformGasShape : kIsotropicGasShape;
  if (fVerboseLevel > 0) {
    Zqcout << (uniformTracks ? "straw uniform shooting: " : "straw isotropical shooting: ");
    PrintShapeParameters();
  }
  // The index is kept instead of the pointer; the absorption setup and the table key look the
  // material up again through it.
  fMediumMaterialIndex = static_cast<int>(mediumMat->GetIndex());
  if (fVerboseLevel > 0) {
    Zqcout << "medium material = " << mediumMat->GetName() << std::endl;
  }
  // Stored squared, the form in which FormationZone receives it; the root is taken just for the
  // printout, where 2.0e-5 appears as 20 eV.
  fMediumPlasmaEnergy2 = fPlasmaCof * mediumMat->GetElectronDensity();
  if (fVerboseLevel > 0) {
    Zqcout << "medium plasma energy = " << std::sqrt(fMediumPlasmaEnergy2) / 1.0e-6 << " eV"
           << std::endl;
  }
  // Has to follow the assignment of the medium's index, which it reads.
  ComputeMediumPhotoAbsCof();
}

void ZqStrawTubeXTRadiator::ComputeMediumPhotoAbsCof() {
  const auto& materials = *ZqMaterial::GetMaterialTable();
  // GetMediumLinearPhotoAbs dereferences this table without a test, so it must be in place before
  // any stack factor is asked for.
  fMediumPhotoAbsCof = materials[static_cast<std::size_t>(fMediumMaterialIndex)]->GetSandiaTable();
}

double ZqStrawTubeXTRadiator::GetMediumLinearPhotoAbs(double energy) const {
  return SandiaLinearAbsorption(*fMediumPhotoAbsCof, energy);
}

double ZqStrawTubeXTRadiator::GetMediumFormationZone(double energy, double gamma,
                                                     double varAngle) const {
  return FormationZone(energy, gamma, varAngle, fMediumPlasmaEnergy2);
}

std::complex<double> ZqStrawTubeXTRadiator::GetMediumComplexFZ(double energy, double gamma,
                                                               double varAngle) const {
  return ComplexFormationZone(GetMediumFormationZone(energy, gamma, varAngle),
                              GetMediumLinearPhotoAbs(energy));
}

double ZqStrawTubeXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  using Complex = std::complex<double>;
  const double zp = GetPlateFormationZone(energy, gamma, varAngle);
  const double zg = GetGasFormationZone(energy, gamma, varAngle);
  const double mup = GetPlateLinearPhotoAbs(energy);
  const double mug = GetGasLinearPhotoAbs(energy);

  const Complex hp = ZqXTRLayerFactors::GammaLayerFactor(fPlateThickness, mup, zp, fAlphaPlate);
  const Complex hg = ZqXTRLayerFactors::GammaLayerFactor(fGasThickness, mug, zg, fAlphaGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);

  const Complex medium = GetMediumComplexFZ(energy, gamma, varAngle);
  const Complex wall = GetPlateComplexFZ(energy, gamma, varAngle);
  const Complex gas = GetGasComplexFZ(energy, gamma, varAngle);
  // Boundary amplitudes: wall against gas, and medium against wall.
  const Complex a = wall - gas;
  // When medium and wall have equal zones, b is zero and only the gas term a^2 (1 - Hg) is left.
  // With a = 1, b = 2, Hp = 0.5 and Hg = 0.8 the three terms are 0.2, 3.2 and 0.4, together 3.8.
  const Complex b = medium - wall;
  const Complex stack = a * a * (one - hg) + b * b * (one - h * hp) + 2.0 * a * b * hp * (one - hg);
  // The prefactor is proportional to the squared angle, so the result vanishes in the forward
  // direction as long as the stack term is finite.
  return 2.0 * (energy * varAngle / kHbarc / kHbarc) * stack.real();
}

std::unique_ptr<ZqVProcess> ZqStrawTubeXTRadiator::CloneForWorker() const {
  // A further derived class gets null here unless it overrides the method, as a copy would lose
  // its own part.
  if (typeid(*this) != typeid(ZqStrawTubeXTRadiator)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqStrawTubeXTRadiator(*this));
}

void ZqStrawTubeXTRadiator::GetStackFactors(double energy, double gamma, const double* varAngles,
                                            double* factors, std::size_t count) const {
  ZqXTRStackBatch batch(*this, energy, gamma, varAngles, count);
  batch.LayerFactors(fPlateThickness, fGasThickness, fAlphaPlate, fAlphaGas);
  std::vector<double> mediumRe(count);
  std::vector<double> mediumIm(count);
  std::vector<double> wallRe(count);
  std::vector<double> wallIm(count);
  std::vector<double> gasRe(count);
  std::vector<double> gasIm(count);
  // The real zones are parked in mediumRe and then converted in place: the next call reads and
  // writes the same array, so it must read each zone before storing the real part over it.
  FormationZones(energy, gamma, fMediumPlasmaEnergy2, varAngles, mediumRe.data(), count);
  ComplexFormationZones(mediumRe.data(), GetMediumLinearPhotoAbs(energy), mediumRe.data(),
                        mediumIm.data(), count);
  // Wall and gas reuse the zones and absorption already held by the batch; only the medium, which
  // the batch does not know, needed its own calculation.
  ComplexFormationZones(batch.fZonePlate.data(), batch.fMuPlate, wallRe.data(), wallIm.data(),
                        count);
  ComplexFormationZones(batch.fZoneGas.data(), batch.fMuGas, gasRe.data(), gasIm.data(), count);
  CombineStrawStack(batch, energy, mediumRe.data(), mediumIm.data(), wallRe.data(), wallIm.data(),
                    gasRe.data(), gasIm.data(), factors);
}

void ZqStrawTubeXTRadiator::AddTableInputs(ZqTableKey& key) const {
  // The base adds its own inputs first. Without the medium's entries below, two straws that differ
  // only in the surrounding material would produce the same key.
  ZqVXTRenergyLoss::AddTableInputs(key);
  const auto& materials = *ZqMaterial::GetMaterialTable();
  key.Add(*materials[static_cast<std::size_t>(fMediumMaterialIndex)]).Add(fMediumPlasmaEnergy2);
}
