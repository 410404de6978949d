#include "zqxrays/xtr/StrawTubeXTRadiator.hh"

#include "zqxrays/binding/cache/TableKey.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/stacks/XTRStrawTube.hh"

#include <cmath>

namespace {
// Shape parameters of the wall and gas path lengths of tracks crossing the tube.
constexpr double kUniformWallShape = 0.3333333333333333;
constexpr double kUniformGasShape = 12.4;
constexpr double kIsotropicWallShape = 0.5;
constexpr double kIsotropicGasShape = 5.0;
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
  return Stack().MediumAbsorption(energy);
}

double ZqStrawTubeXTRadiator::GetMediumFormationZone(double energy, double gamma,
                                                     double varAngle) const {
  return Stack().MediumFormationZone(energy, gamma, varAngle);
}

std::complex<double> ZqStrawTubeXTRadiator::GetMediumComplexFZ(double energy, double gamma,
                                                               double varAngle) const {
  return Stack().MediumComplexZone(energy, gamma, varAngle);
}

ZqXTRStrawTube ZqStrawTubeXTRadiator::Stack() const {
  return ZqXTRStrawTube(Media(), fPlateThickness, fGasThickness, fAlphaPlate, fAlphaGas,
                        fMediumPlasmaEnergy2, *fMediumPhotoAbsCof);
}

double ZqStrawTubeXTRadiator::GetStackFactor(double energy, double gamma, double varAngle) const {
  return Stack().StackFactor(energy, gamma, varAngle);
}

void ZqStrawTubeXTRadiator::GetStackFactors(double energy, double gamma, const double* varAngles,
                                            double* factors, std::size_t count) const {
  Stack().StackFactors(energy, gamma, varAngles, factors, count);
}

std::unique_ptr<const ZqXTRStackModel> ZqStrawTubeXTRadiator::MakeStackModel() const {
  return ModelOfKind<ZqStrawTubeXTRadiator>(Stack());
}

std::unique_ptr<ZqVProcess> ZqStrawTubeXTRadiator::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

void ZqStrawTubeXTRadiator::AddTableInputs(ZqTableKey& key) const {
  // The base adds its own inputs first. Without the medium's entries below, two straws that differ
  // only in the surrounding material would produce the same key.
  ZqVXTRenergyLoss::AddTableInputs(key);
  const auto& materials = *ZqMaterial::GetMaterialTable();
  key.Add(*materials[static_cast<std::size_t>(fMediumMaterialIndex)]).Add(fMediumPlasmaEnergy2);
}
