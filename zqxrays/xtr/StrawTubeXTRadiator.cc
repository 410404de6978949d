#include "zqxrays/xtr/StrawTubeXTRadiator.hh"

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"

#include <cmath>

namespace {
using ZqPhysicalConstants::kHbarc;
// Shape parameters of the wall and gas path lengths of tracks crossing the tube.
constexpr double kUniformWallShape = 0.3333333333333333;
constexpr double kUniformGasShape = 12.4;
constexpr double kIsotropicWallShape = 0.5;
constexpr double kIsotropicGasShape = 5.0;
} // namespace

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
  fMediumMaterialIndex = static_cast<int>(mediumMat->GetIndex());
  if (fVerboseLevel > 0) {
    Zqcout << "medium material = " << mediumMat->GetName() << std::endl;
  }
  fMediumPlasmaEnergy2 = fPlasmaCof * mediumMat->GetElectronDensity();
  if (fVerboseLevel > 0) {
    Zqcout << "medium plasma energy = " << std::sqrt(fMediumPlasmaEnergy2) / 1.0e-6 << " eV"
           << std::endl;
  }
  ComputeMediumPhotoAbsCof();
}

void ZqStrawTubeXTRadiator::ComputeMediumPhotoAbsCof() {
  const auto& materials = *ZqMaterial::GetMaterialTable();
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
  const Complex b = medium - wall;
  const Complex stack = a * a * (one - hg) + b * b * (one - h * hp) + 2.0 * a * b * hp * (one - hg);
  return 2.0 * (energy * varAngle / kHbarc / kHbarc) * stack.real();
}
