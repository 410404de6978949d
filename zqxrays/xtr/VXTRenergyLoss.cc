#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include "zqxrays/binding/cache/TableKey.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/geometry/VSolid.hh"
#include "zqxrays/binding/geometry/VTouchable.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/Integrator.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/binding/support/Exception.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/xtr/XTRReports.hh"
#include "zqxrays/xtr/XTRVirtualStack.hh"
#include "zqxrays/xtr/stacks/XTRMedia.hh"
#include "zqxrays/xtr/stacks/XTRResonances.hh"
#include "zqxrays/xtr/stacks/XTRSingleInterface.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"
#include "zqxrays/xtr/tables/XTRTableBuilder.hh"
#include "zqxrays/xtr/tables/XTRTableCache.hh"
#include "zqxrays/xtr/tables/XTRTables.hh"

#include <CLHEP/Vector/Rotation.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>

namespace {
using ZqPhysicalConstants::kPlasmaCof;
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kSpeedOfLight;
using ZqPhysicalConstants::kTwoPi;
constexpr double kFineStructureOverPi =
    ZqPhysicalConstants::kFineStructure / ZqPhysicalConstants::kPi;
constexpr const char* kOrigin = "ZqVXTRenergyLoss";
constexpr double kBuildMinAngle = 0.001; // rad^2, the lower clamp every table build uses

using Integrand = double (ZqVXTRenergyLoss::*)(double);
using Integrator = ZqIntegrator<ZqVXTRenergyLoss, Integrand>;

// The index has to be a position in the global material table, as GetIndex returned it in the
// constructor.
const ZqMaterial& MaterialAt(int index) {
  return *(*ZqMaterial::GetMaterialTable())[static_cast<std::size_t>(index)];
}

} // namespace

ZqVXTRenergyLoss::ZqVXTRenergyLoss(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                                   const ZqMaterial* gasMat, double a, double b, int n,
                                   const ZqString& processName, ZqProcessType type)
    : ZqVDiscreteProcess(processName, type), fRadiatorVolume(anEnvelope) {
  // Set before the first message below, since these messages test the level.
  SetVerboseLevel(1);
  fProtonEnergyGrid = std::make_shared<ZqPhysicsLogVector>(fMinProtonTkin, fMaxProtonTkin, fTotBin);
  fPhotonEnergyGrid =
      std::make_shared<ZqPhysicsLogVector>(fTheMinEnergyTR, fTheMaxEnergyTR, fBinTR);
  fPlasmaCof = kPlasmaCof;
  fCofTR = kFineStructureOverPi;
  fPlateCount = n;
  if (fVerboseLevel > 0) {
    Zqcout << "### ZqVXTRenergyLoss: the number of TR radiator plates = " << fPlateCount
           << std::endl;
  }
  // With no plates the radiator thickness would be zero, and EnergyVector divides by it.
  if (fPlateCount == 0) {
    ZqException("ZqVXTRenergyLoss::ZqVXTRenergyLoss()", "VXTRELoss01", FatalException,
                "No plates in X-ray TR radiator");
  }
  fEmitAtExit = false;
  fAngleDistribution = false;
  fIncludeCompton = false;
  fPlateThickness = a;
  fGasThickness = b;
  fMeanFreePathCache = DBL_MAX;
  // One period is a plate plus a gap, so 100 periods of 0.02 mm and 0.2 mm give 22 mm, printed as
  // 2.2 cm. This length turns photons per stack into photons per mm.
  fRadiatorThickness = (fPlateThickness + fGasThickness) * fPlateCount;
  if (fVerboseLevel > 0) {
    Zqcout << "total radiator thickness = " << fRadiatorThickness / 10.0 << " cm" << std::endl;
  }
  fPlateMaterialIndex = static_cast<int>(foilMat->GetIndex());
  if (fVerboseLevel > 0) {
    Zqcout << "plate material = " << foilMat->GetName() << std::endl;
  }
  fGasMaterialIndex = static_cast<int>(gasMat->GetIndex());
  if (fVerboseLevel > 0) {
    Zqcout << "gas material = " << gasMat->GetName() << std::endl;
  }
  // Squared plasma energy in MeV^2, proportional to the electron density. The optics use the
  // square directly; the root is taken just for the message, where dividing by 1e-6 converts MeV
  // to eV.
  fPlatePlasmaEnergy2 = fPlasmaCof * foilMat->GetElectronDensity();
  if (fVerboseLevel > 0) {
    Zqcout << "plate plasma energy = " << std::sqrt(fPlatePlasmaEnergy2) / 1.0e-6 << " eV"
           << std::endl;
  }
  fGasPlasmaEnergy2 = fPlasmaCof * gasMat->GetElectronDensity();
  if (fVerboseLevel > 0) {
    Zqcout << "gas plasma energy = " << std::sqrt(fGasPlasmaEnergy2) / 1.0e-6 << " eV" << std::endl;
  }
  // Both calls look their material up by index, so they have to follow the assignment of the two
  // material indices.
  ComputePlatePhotoAbsCof();
  ComputeGasPhotoAbsCof();
  fpParticleChange = &fParticleChange;
}

ZqVXTRenergyLoss::ZqVXTRenergyLoss(const ZqVXTRenergyLoss& master)
    : ZqVDiscreteProcess(master), fRadiatorVolume(master.fRadiatorVolume), fTables(master.fTables),
      fProtonEnergyGrid(master.fProtonEnergyGrid), fPhotonEnergyGrid(master.fPhotonEnergyGrid),
      fTheMinEnergyTR(master.fTheMinEnergyTR), fTheMaxEnergyTR(master.fTheMaxEnergyTR),
      fTableMinEnergyTR(master.fTableMinEnergyTR), fTableMaxEnergyTR(master.fTableMaxEnergyTR),
      fTheMaxAngle(master.fTheMaxAngle), fTheMinAngle(master.fTheMinAngle),
      fTableMaxAngle2(master.fTableMaxAngle2), fBinTR(master.fBinTR),
      fMinProtonTkin(master.fMinProtonTkin), fMaxProtonTkin(master.fMaxProtonTkin),
      fTotBin(master.fTotBin), fGamma(master.fGamma), fCurrentEnergy(master.fCurrentEnergy),
      fCurrentAngle2(master.fCurrentAngle2), fMeanFreePathCache(master.fMeanFreePathCache),
      fPlasmaCof(master.fPlasmaCof), fCofTR(master.fCofTR), fEmitAtExit(master.fEmitAtExit),
      fAngleDistribution(master.fAngleDistribution), fIncludeCompton(master.fIncludeCompton),
      fResonanceAngleTables(master.fResonanceAngleTables),
      fPlatePlasmaEnergy2(master.fPlatePlasmaEnergy2), fGasPlasmaEnergy2(master.fGasPlasmaEnergy2),
      fPlateMaterialIndex(master.fPlateMaterialIndex), fGasMaterialIndex(master.fGasMaterialIndex),
      fPlateCount(master.fPlateCount), fRadiatorThickness(master.fRadiatorThickness),
      fPlateThickness(master.fPlateThickness), fGasThickness(master.fGasThickness),
      fAlphaPlate(master.fAlphaPlate), fAlphaGas(master.fAlphaGas),
      fPlatePhotoAbsCof(master.fPlatePhotoAbsCof), fGasPhotoAbsCof(master.fGasPhotoAbsCof),
      fCurrentAngleTable(master.fCurrentAngleTable) {
  fpParticleChange = &fParticleChange;
}

ZqVXTRenergyLoss::~ZqVXTRenergyLoss() {
  if (!IsWorkerInstance()) {
    delete fRadiatorVolume;
  }
}

std::unique_ptr<ZqVProcess> ZqVXTRenergyLoss::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

void ZqVXTRenergyLoss::StartTracking(ZqTrack* track) {
  ZqVDiscreteProcess::StartTracking(track);
  if (track != nullptr && StartsEvent(*track)) {
    // A zero fGamma defeats the cache test in GetMeanFreePath, because 0.05 gamma cannot exceed
    // gamma itself. The first query of an event is thus computed afresh and does not depend on the
    // tracks of the event before.
    fGamma = 0.0;
    fMeanFreePathCache = DBL_MAX;
  }
}

bool ZqVXTRenergyLoss::IsApplicable(const ZqParticleDefinition& particle) {
  return particle.GetPDGCharge() != 0.0;
}

void ZqVXTRenergyLoss::SetAngleDistribution(bool flag) {
  fAngleDistribution = flag;
  if (flag && GetEnergyTable() != nullptr && !HasAngleBank()) {
    ZqException("ZqVXTRenergyLoss::SetAngleDistribution", "VXTRELoss03", JustWarning,
                "XTR angle tables requested after the physics tables were built: the "
                "angle-for-energy tables are missing, so XTR angles stay Gaussian until "
                "BuildPhysicsTable is called again.");
  }
}

// ---------------------------------------------------------------------------
// Media

ZqXTRMedia ZqVXTRenergyLoss::Media() const {
  return ZqXTRMedia(MaterialAt(fPlateMaterialIndex), MaterialAt(fGasMaterialIndex),
                    fPlatePlasmaEnergy2, fGasPlasmaEnergy2, *fPlatePhotoAbsCof, *fGasPhotoAbsCof);
}

ZqXTRResonances ZqVXTRenergyLoss::Resonances() const {
  return ZqXTRResonances(fPlateThickness, fGasThickness, fPlateCount, fPlatePlasmaEnergy2,
                         fGasPlasmaEnergy2, fVerboseLevel);
}

double ZqVXTRenergyLoss::GetPlateFormationZone(double energy, double gamma, double varAngle) const {
  return ZqXTRMedia::FormationZone(energy, gamma, varAngle, fPlatePlasmaEnergy2);
}

std::complex<double> ZqVXTRenergyLoss::GetPlateComplexFZ(double energy, double gamma,
                                                         double varAngle) const {
  return ZqXTRMedia::ComplexFormationZone(GetPlateFormationZone(energy, gamma, varAngle),
                                          GetPlateLinearPhotoAbs(energy));
}

void ZqVXTRenergyLoss::ComputePlatePhotoAbsCof() {
  // The table is looked up once and kept as a plain pointer that this class does not delete.
  fPlatePhotoAbsCof = MaterialAt(fPlateMaterialIndex).GetSandiaTable();
}

double ZqVXTRenergyLoss::GetPlateLinearPhotoAbs(double energy) const {
  return ZqXTRMedia::SandiaLinearAbsorption(*fPlatePhotoAbsCof, energy);
}

double ZqVXTRenergyLoss::GetPlateZmuProduct(double energy, double gamma, double varAngle) const {
  return GetPlateFormationZone(energy, gamma, varAngle) * GetPlateLinearPhotoAbs(energy);
}

double ZqVXTRenergyLoss::GetGasFormationZone(double energy, double gamma, double varAngle) const {
  return ZqXTRMedia::FormationZone(energy, gamma, varAngle, fGasPlasmaEnergy2);
}

std::complex<double> ZqVXTRenergyLoss::GetGasComplexFZ(double energy, double gamma,
                                                       double varAngle) const {
  return ZqXTRMedia::ComplexFormationZone(GetGasFormationZone(energy, gamma, varAngle),
                                          GetGasLinearPhotoAbs(energy));
}

void ZqVXTRenergyLoss::ComputeGasPhotoAbsCof() {
  fGasPhotoAbsCof = MaterialAt(fGasMaterialIndex).GetSandiaTable();
}

double ZqVXTRenergyLoss::GetGasLinearPhotoAbs(double energy) const {
  return ZqXTRMedia::SandiaLinearAbsorption(*fGasPhotoAbsCof, energy);
}

double ZqVXTRenergyLoss::GetGasZmuProduct(double energy, double gamma, double varAngle) const {
  return GetGasFormationZone(energy, gamma, varAngle) * GetGasLinearPhotoAbs(energy);
}

double ZqVXTRenergyLoss::GetComptonPerAtom(double gammaEnergy, double Z) {
  return ZqXTRMedia::ComptonPerAtom(gammaEnergy, Z);
}

double ZqVXTRenergyLoss::GetPlateCompton(double energy) const {
  return ZqXTRMedia::ComptonAttenuation(MaterialAt(fPlateMaterialIndex), energy);
}

double ZqVXTRenergyLoss::GetGasCompton(double energy) const {
  return ZqXTRMedia::ComptonAttenuation(MaterialAt(fGasMaterialIndex), energy);
}

// ---------------------------------------------------------------------------
// Densities

std::complex<double> ZqVXTRenergyLoss::OneInterfaceXTRdEdx(double energy, double gamma,
                                                           double varAngle) const {
  return Media().OneInterface(energy, gamma, varAngle);
}

double ZqVXTRenergyLoss::GetStackFactor(double energy, double gamma, double varAngle) const {
  // Default for a radiator of one boundary. Derived radiators replace it with the interference of
  // their stack, and the densities and tables here pick that up through the virtual call.
  return OneInterfaceXTRdEdx(energy, gamma, varAngle).real();
}

void ZqVXTRenergyLoss::GetStackFactors(double energy, double gamma, const double* varAngles,
                                       double* factors, std::size_t count) const {
  if (ZqIsExactly<ZqVXTRenergyLoss>(*this)) {
    ZqXTRSingleInterface(Media()).StackFactors(energy, gamma, varAngles, factors, count);
    return;
  }
  // A radiator with a stack factor of its own.
  for (std::size_t i = 0; i < count; ++i) {
    factors[i] = GetStackFactor(energy, gamma, varAngles[i]);
  }
}

double ZqVXTRenergyLoss::SpectralAngleXTRdEdx(double varAngle) {
  // Reads the photon energy and gamma from members, which leaves one free argument, the form that
  // the integrator's member-function pointer takes. Both members must be set before the call, so
  // these one-argument densities do not belong in the threaded table build.
  return std::max(0.0, GetStackFactor(fCurrentEnergy, fGamma, varAngle));
}

double ZqVXTRenergyLoss::AngleSpectralXTRdEdx(double energy) {
  return std::max(0.0, GetStackFactor(energy, fGamma, fCurrentAngle2));
}

double ZqVXTRenergyLoss::SpectralXTRdEdx(double energy) {
  fCurrentEnergy = energy;
  return ZqXTRStackModel::AngularIntegral(ZqXTRVirtualStack(*this), energy, fGamma,
                                          fTableMaxAngle2);
}

double ZqVXTRenergyLoss::OneBoundaryXTRNdensity(double energy, double gamma,
                                                double varAngle) const {
  const double s = 1.0 / (gamma * gamma) + varAngle;
  const double e2 = energy * energy;
  const double plate = 1.0 / (s + fPlatePlasmaEnergy2 / e2);
  const double gas = 1.0 / (s + fGasPlasmaEnergy2 / e2);
  // This density leaves absorption out, unlike OneInterfaceXTRdEdx. It vanishes at angle 0 and for
  // equal plasma energies.
  return (varAngle / energy) * (plate - gas) * (plate - gas);
}

double ZqVXTRenergyLoss::XTRNSpectralAngleDensity(double varAngle) {
  // The product is not clipped at zero, in contrast to SpectralAngleXTRdEdx, so negative
  // interference reduces the integrals built on it.
  return OneBoundaryXTRNdensity(fCurrentEnergy, fGamma, varAngle) *
         GetStackFactor(fCurrentEnergy, fGamma, varAngle);
}

double ZqVXTRenergyLoss::XTRNAngleSpectralDensity(double energy) {
  return OneBoundaryXTRNdensity(energy, fGamma, fCurrentAngle2) *
         GetStackFactor(energy, fGamma, fCurrentAngle2);
}

double ZqVXTRenergyLoss::XTRNAngleDensity(double varAngle) {
  // The integrand reads its angle from this member, so it has to be set before the integration
  // starts.
  fCurrentAngle2 = varAngle;
  return Integrator().Legendre96(this, &ZqVXTRenergyLoss::XTRNAngleSpectralDensity,
                                 fTableMinEnergyTR, fTableMaxEnergyTR);
}

double ZqVXTRenergyLoss::XTRNSpectralDensity(double energy) {
  const Integrator integral;
  fCurrentEnergy = energy;
  // The inner fifth of the range gets the finer rule, since the density varies fastest at small
  // angles; the coarse rule covers the tail.
  const double split = 0.2 * fTableMaxAngle2;
  return integral.Legendre96(this, &ZqVXTRenergyLoss::XTRNSpectralAngleDensity, 0.0, split) +
         integral.Legendre10(this, &ZqVXTRenergyLoss::XTRNSpectralAngleDensity, split,
                             fTableMaxAngle2);
}

double ZqVXTRenergyLoss::AngleXTRdEdx(double varAngle) {
  return Resonances().AngularDensity(varAngle, fGamma, fTheMinEnergyTR, fTheMaxEnergyTR);
}

void ZqVXTRenergyLoss::PrintShapeParameters() const {
  Zqcout << "fAlphaPlate = " << fAlphaPlate << " ; fAlphaGas = " << fAlphaGas << std::endl;
}

// ---------------------------------------------------------------------------
// Tables

std::unique_ptr<const ZqXTRStackModel> ZqVXTRenergyLoss::MakeStackModel() const {
  return ModelOfKind<ZqVXTRenergyLoss>(ZqXTRSingleInterface(Media()));
}

std::unique_ptr<const ZqXTRStackModel> ZqVXTRenergyLoss::StackModel() {
  std::unique_ptr<const ZqXTRStackModel> model = MakeStackModel();
  if (!model) {
    model = std::make_unique<ZqXTRVirtualStack>(*this);
  }
  return model;
}

ZqXTRTableBuilder::Settings ZqVXTRenergyLoss::TableSettings() const {
  // The working fields as StartTableBuild sets them.
  return {fProtonEnergyGrid,
          fPhotonEnergyGrid,
          fTotBin,
          fBinTR,
          std::max(fTheMinEnergyTR, 0.0),
          std::max(fTheMaxEnergyTR, 0.0),
          kBuildMinAngle,
          fTheMaxAngle,
          fCofTR,
          fRadiatorThickness};
}

ZqXTRTableBuilder ZqVXTRenergyLoss::Builder(TableSteps* steps) const {
  const int threads = fVerboseLevel > 2 ? 1 : GetTableThreads();
  return ZqXTRTableBuilder(TableSettings(), threads,
                           [this, steps] { AdvanceTableProgress(steps); });
}

void ZqVXTRenergyLoss::StartTableBuild() {
  const ZqXTRTableBuilder::Settings settings = TableSettings();
  fTheMinAngle = settings.minAngle;
  fTableMinEnergyTR = settings.minEnergy;
  fTableMaxEnergyTR = settings.maxEnergy;
}

void ZqVXTRenergyLoss::EndTableBuild(double cof) {
  if (fTotBin > 0) {
    fTableMaxAngle2 =
        ZqXTRTableBuilder::LorentzFactorBin(TableSettings(), fTotBin - 1, cof).maxAngle2;
  }
  fGamma = 0.0;
}

ZqXTRTables ZqVXTRenergyLoss::NextTables() const {
  if (fTables &&
      fTables->HasGrids(fProtonEnergyGrid.get(), fPhotonEnergyGrid.get(), fTotBin, fBinTR)) {
    return *fTables;
  }
  return ZqXTRTables(fProtonEnergyGrid, fPhotonEnergyGrid, fTotBin, fBinTR, TableKey());
}

void ZqVXTRenergyLoss::InstallTables(ZqXTRTables tables) {
  tables.SetKey(TableKey());
  // Instances that share the old tables keep them.
  fTables = std::make_shared<const ZqXTRTables>(std::move(tables));
  const auto& bank = fTables->GetAngleTableBank();
  if (std::none_of(bank.begin(), bank.end(),
                   [this](const auto& table) { return table.get() == fCurrentAngleTable; })) {
    fCurrentAngleTable = nullptr;
  }
}

void ZqVXTRenergyLoss::InstallAppended(ZqXTRTables tables) {
  InstallTables(std::move(tables));
  if (!GetAngleTableBank().empty()) {
    fCurrentAngleTable = GetAngleTableBank().back().get();
  }
}

void ZqVXTRenergyLoss::BuildPhysicsTable(const ZqParticleDefinition& particle) {
  // A worker reads the master's tables; it builds only if it has none.
  if (IsWorkerInstance() && GetEnergyTable() != nullptr &&
      (!fAngleDistribution || HasAngleBank())) {
    return;
  }
  if (particle.GetPDGCharge() == 0.0) {
    ZqException("ZqVXTRenergyLoss::BuildPhysicsTable", "Notification", JustWarning,
                "XTR initialisation for neutral particle ?!");
  }
  TableSteps steps{0, fTotBin * (fAngleDistribution ? 2 : 1)};
  if (GetTableProgress() && steps.total > 0) {
    GetTableProgress()(0, steps.total);
  }
  BuildEnergyTable(&steps);
  if (fAngleDistribution) {
    if (fVerboseLevel > 0) {
      Zqcout << "Build angle for energy distribution according the current radiator" << std::endl;
    }
    BuildAngleForEnergyBank(&steps);
  }
}

void ZqVXTRenergyLoss::AdvanceTableProgress(TableSteps* steps) const {
  if (steps != nullptr && steps->total > 0 && GetTableProgress()) {
    steps->done = std::min(steps->done + 1, steps->total);
    GetTableProgress()(steps->done, steps->total);
  }
}

void ZqVXTRenergyLoss::BuildEnergyTable() {
  BuildEnergyTable(nullptr);
}

void ZqVXTRenergyLoss::BuildEnergyTable(TableSteps* steps) {
  {
    // A previous table is released (instances that share it keep it).
    ZqXTRTables without = NextTables();
    without.SetEnergyTable(nullptr);
    InstallTables(std::move(without));
  }
  StartTableBuild();
  ZqXTRReports::Build report(fVerboseLevel, true);
  std::vector<double> totals;
  const std::unique_ptr<const ZqXTRStackModel> model = StackModel();
  ZqXTRTables next = NextTables();
  next.SetEnergyTable(Builder(steps).EnergyTable(*model, totals));
  InstallTables(std::move(next));
  for (int i = 0; i < fTotBin; ++i) {
    if (fVerboseLevel > 0) {
      Zqcout << 1.0 + fProtonEnergyGrid->Energy(static_cast<std::size_t>(i)) / kProtonMass << "\t"
             << totals[static_cast<std::size_t>(i)] << std::endl;
    }
  }
  report.Finish("X-ray TR energy loss tables");
  EndTableBuild(2500.0);
}

void ZqVXTRenergyLoss::BuildAngleForEnergyBank() {
  BuildAngleForEnergyBank(nullptr);
}

void ZqVXTRenergyLoss::BuildAngleForEnergyBank(TableSteps* steps) {
  // The regular stacks have analytic resonance angle tables.
  if (fResonanceAngleTables) {
    BuildAngleTable(steps);
    return;
  }
  StartTableBuild();
  ZqXTRReports::Build report(fVerboseLevel, false);
  const std::unique_ptr<const ZqXTRStackModel> model = StackModel();
  ZqXTRTables next = NextTables();
  next.AppendAngleTables(Builder(steps).NumericalAngleBank(*model));
  InstallAppended(std::move(next));
  report.Finish("X-ray TR angle for energy loss tables");
  EndTableBuild(2500.0);
}

void ZqVXTRenergyLoss::BuildAngleTable() {
  BuildAngleTable(nullptr);
}

void ZqVXTRenergyLoss::BuildAngleTable(TableSteps* steps) {
  StartTableBuild();
  ZqXTRReports::Build report(fVerboseLevel, true);
  ZqXTRTables next = NextTables();
  next.AppendAngleTables(Builder(steps).ResonanceAngleBank(Resonances()));
  InstallAppended(std::move(next));
  report.Finish("XTR angle for given energy tables");
  EndTableBuild(25.0);
}

void ZqVXTRenergyLoss::BuildGlobalAngleTable() {
  {
    // A previous table is released (instances that share it keep it).
    ZqXTRTables without = NextTables();
    without.SetGlobalAngleTable(nullptr);
    InstallTables(std::move(without));
  }
  StartTableBuild();
  ZqXTRReports::Build report(fVerboseLevel, true);
  std::vector<double> sums;
  ZqXTRTables next = NextTables();
  next.SetGlobalAngleTable(
      Builder(nullptr).GlobalAngleTable(Resonances(), fTheMinEnergyTR, fTheMaxEnergyTR, sums));
  InstallTables(std::move(next));
  for (int i = 0; i < fTotBin; ++i) {
    if (fVerboseLevel > 1) {
      Zqcout << 1.0 + fProtonEnergyGrid->Energy(static_cast<std::size_t>(i)) / kProtonMass << "\t"
             << sums[static_cast<std::size_t>(i)] << std::endl;
    }
  }
  report.Finish("X-ray TR angle tables");
  EndTableBuild(25.0);
}

ZqPhysicsFreeVector* ZqVXTRenergyLoss::GetAngleVector(double energy, int n) {
  return Resonances().AngleVector(energy, n, fGamma, fTableMaxAngle2);
}

// ---------------------------------------------------------------------------
// Tables kept between runs

namespace {
// Changes whenever the tables' arithmetic changes within one library version.
constexpr int kTableRevision = 1;
} // namespace

void ZqVXTRenergyLoss::AddTableInputs(ZqTableKey& key) const {
  key.Add("ZqVXTRenergyLoss").Add(ZQXRAYS_LIBRARY_VERSION).Add(kTableRevision);
  // The type name separates radiators that share all numbers but differ in their stack factor. A
  // quantity that changes the tables has to be added to the key, here or in the override of a
  // derived class, or a file made with another value would be taken as matching.
  key.Add(typeid(*this).name());
  key.Add(fPlateThickness).Add(fGasThickness).Add(fPlateCount).Add(fAlphaPlate).Add(fAlphaGas);
  key.Add(fAngleDistribution).Add(fResonanceAngleTables).Add(fIncludeCompton);
  key.Add(fTheMinEnergyTR).Add(fTheMaxEnergyTR).Add(fTheMaxAngle).Add(fBinTR);
  key.Add(fMinProtonTkin).Add(fMaxProtonTkin).Add(fTotBin).Add(fCofTR).Add(fPlasmaCof);
  key.Add(fPlatePlasmaEnergy2).Add(fGasPlasmaEnergy2);
  key.Add(MaterialAt(fPlateMaterialIndex)).Add(MaterialAt(fGasMaterialIndex));
}

ZqTableKey::Digest ZqVXTRenergyLoss::TableKey() const {
  ZqTableKey key;
  AddTableInputs(key);
  return key.GetDigest();
}

std::string ZqVXTRenergyLoss::GetTableCachePath(const ZqString& directory) const {
  return ZqXTRTableCache::PathFor(directory, TableKey());
}

ZqXTRTableCache::Layout ZqVXTRenergyLoss::CacheLayout() const {
  return {TableSettings(), fAngleDistribution, fResonanceAngleTables};
}

bool ZqVXTRenergyLoss::StorePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                         bool) {
  // Nothing to keep but the tables of the present inputs, whole.
  if (GetEnergyTable() == nullptr || (fAngleDistribution && !HasAngleBank()) ||
      fTables->Key() != TableKey()) {
    return false;
  }
  std::string why;
  if (!ZqXTRTableCache::Write(directory, *fTables, CacheLayout(), why)) {
    if (!why.empty()) {
      ZqException("ZqVXTRenergyLoss::StorePhysicsTable", "VXTRELoss05", JustWarning,
                  ("XTR tables not kept: " + why).c_str());
    }
    return false;
  }
  return true;
}

bool ZqVXTRenergyLoss::RetrievePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                            bool) {
  ZqXTRTables::Table energyTable;
  std::vector<ZqXTRTables::Table> bank;
  std::string why;
  if (!ZqXTRTableCache::Read(directory, TableKey(), CacheLayout(), energyTable, bank, why)) {
    if (!why.empty()) {
      ZqException("ZqVXTRenergyLoss::RetrievePhysicsTable", "VXTRELoss06", JustWarning,
                  ("XTR tables rebuilt: " + why).c_str());
    }
    return false;
  }
  StartTableBuild();
  ZqXTRTables next = NextTables();
  next.SetEnergyTable(std::move(energyTable));
  next.AppendAngleTables(bank);
  if (bank.empty()) {
    InstallTables(std::move(next));
  } else {
    InstallAppended(std::move(next));
  }
  EndTableBuild(fAngleDistribution && fResonanceAngleTables ? 25.0 : 2500.0);
  // All steps of the build done at once.
  const int steps = fTotBin * (fAngleDistribution ? 2 : 1);
  if (GetTableProgress() && steps > 0) {
    GetTableProgress()(0, steps);
    GetTableProgress()(steps, steps);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Step limitation and emission

bool ZqVXTRenergyLoss::IsInRadiator(const ZqTrack& track) const {
  const ZqVPhysicalVolume* volume = track.GetVolume();
  // Comparing the logical volume accepts any placement of the envelope, while a daughter volume
  // inside it does not count as radiator.
  return volume != nullptr && volume->GetLogicalVolume() == fRadiatorVolume;
}

double ZqVXTRenergyLoss::GetMeanFreePath(const ZqTrack& track, double,
                                         ZqForceCondition* condition) {
  *condition = NotForced;
  if (!IsInRadiator(track) || !ZqFiniteGuard::Admits(kOrigin, fReportsOnce, track)) {
    return DBL_MAX;
  }
  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  const ZqParticleDefinition* definition = particle->GetDefinition();
  const double mass = definition->GetPDGMass();
  const double tkin = particle->GetKineticEnergy();
  const double gamma = 1.0 + tkin / mass;
  if (fVerboseLevel > 1) {
    Zqcout << " gamma = " << gamma << ";   fGamma = " << fGamma << std::endl;
  }
  if (0.05 * gamma > std::abs(gamma - fGamma)) {
    return fMeanFreePathCache;
  }
  // Without tables (BuildPhysicsTable not called yet) the process stays idle.
  if (GetEnergyTable() == nullptr) {
    return DBL_MAX;
  }
  const double scaledTkin = (kProtonMass / mass) * tkin;
  const int iTkin = fTables->FindTkinBin(scaledTkin);
  if (iTkin == 0) {
    return DBL_MAX;
  }
  const double charge = definition->GetPDGCharge();
  const double photonsPerMm =
      charge * charge * fTables->BlendedEnergyValue(fTables->BlendBins(scaledTkin, iTkin), 0);
  fMeanFreePathCache = photonsPerMm >= DBL_MIN ? 1.0 / photonsPerMm : DBL_MAX;
  fGamma = gamma;
  if (fVerboseLevel > 1) {
    Zqcout << " lambda = " << fMeanFreePathCache << " mm" << std::endl;
  }
  return fMeanFreePathCache;
}

ZqParticleChange* ZqVXTRenergyLoss::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  fParticleChange.Initialize(track);
  if (!ZqFiniteGuard::Admits(kOrigin, fReportsOnce, track, &step)) {
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  if (fVerboseLevel > 1) {
    Zqcout << "Start of ZqVXTRenergyLoss::PostStepDoIt " << std::endl;
    const ZqVPhysicalVolume* volume = track.GetVolume();
    if (volume != nullptr && volume->GetLogicalVolume()->GetMaterial() != nullptr) {
      Zqcout << "name of current material =  "
             << volume->GetLogicalVolume()->GetMaterial()->GetName() << std::endl;
    }
  }
  if (!IsInRadiator(track)) {
    if (fVerboseLevel > 0) {
      Zqcout << "Go out from ZqVXTRenergyLoss::PostStepDoIt: wrong volume " << std::endl;
    }
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  if (GetEnergyTable() == nullptr) {
    ZqException("ZqVXTRenergyLoss::PostStepDoIt", "VXTRELoss04", JustWarning,
                "XTR tables are not built (BuildPhysicsTable was not called): no photon.");
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  const double tkin = particle->GetKineticEnergy();
  const double mass = particle->GetMass();
  const CLHEP::Hep3Vector& direction = particle->GetMomentumDirection();
  const double gamma = 1.0 + tkin / mass;
  if (fVerboseLevel > 1) {
    Zqcout << "gamma = " << gamma << std::endl;
  }
  const double scaledTkin = (kProtonMass / mass) * tkin;
  const int iTkin = fTables->FindTkinBin(scaledTkin);
  CLHEP::Hep3Vector position = step.GetPostStepPoint()->GetPosition();
  double time = step.GetPostStepPoint()->GetGlobalTime();
  if (iTkin == 0) {
    if (fVerboseLevel > 0) {
      Zqcout << "Go out from ZqVXTRenergyLoss::PostStepDoIt:iTkin = " << iTkin << std::endl;
    }
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  fParticleChange.SetNumberOfSecondaries(1);

  CLHEP::HepRandomEngine& engine = ZqThreadEngine();
  const bool angleTables = fAngleDistribution && HasAngleBank();
  const ZqXTRSampler sampler(*fTables, angleTables);
  const ZqXTRSampler::Photon drawn = sampler(scaledTkin, iTkin, gamma, engine);
  if (angleTables) {
    fCurrentAngleTable = sampler.AngleTable(iTkin);
  }
  if (fVerboseLevel > 1) {
    Zqcout << "energyTR = " << drawn.energy / 0.001 << " keV" << std::endl;
  }
  const double phi = kTwoPi * ZqFlatRandom(engine);
  CLHEP::Hep3Vector photonDirection(std::sin(drawn.theta) * std::cos(phi),
                                    std::sin(drawn.theta) * std::sin(phi), std::cos(drawn.theta));
  photonDirection.rotateUz(direction);
  auto* photon = new ZqDynamicParticle(ZqGamma::Gamma(), photonDirection, drawn.energy);

  if (fEmitAtExit) {
    const double distance = DistanceToExit(step, position, photonDirection);
    if (fVerboseLevel > 1) {
      Zqcout << "distance to exit = " << distance << " mm" << std::endl;
    }
    position += distance * photonDirection;
    time += distance / kSpeedOfLight;
  }
  auto* secondary = new ZqTrack(photon, time, position);
  secondary->SetTouchableHandle(step.GetPostStepPoint()->GetTouchableHandle());
  secondary->SetParentID(track.GetTrackID());
  // The primary keeps its energy: XTR is a small loss accounted for elsewhere.
  fParticleChange.AddSecondary(secondary);
  return ZqVDiscreteProcess::PostStepDoIt(track, step);
}

double ZqVXTRenergyLoss::DistanceToExit(const ZqStep& step, const CLHEP::Hep3Vector& position,
                                        const CLHEP::Hep3Vector& direction) const {
  CLHEP::Hep3Vector localPoint = position;
  CLHEP::Hep3Vector localDirection = direction;
  if (const ZqVTouchable* touchable = step.GetPostStepPoint()->GetTouchable()) {
    // The point is shifted first and rotated second, since the translation is given in global
    // coordinates. The direction is only rotated. Without a touchable, global coordinates are
    // taken as local ones.
    localPoint -= touchable->GetTranslation(0);
    if (const CLHEP::HepRotation* rotation = touchable->GetRotation(0)) {
      localPoint = (*rotation) * localPoint;
      localDirection = (*rotation) * localDirection;
    }
  }
  return fRadiatorVolume->GetSolid()->DistanceToOut(localPoint, localDirection);
}

double ZqVXTRenergyLoss::GetXTRrandomEnergy(double scaledTkin, int iTkin) {
  if (GetEnergyTable() == nullptr) {
    return 0.0;
  }
  return ZqXTRSampler(*fTables, false).Energy(scaledTkin, iTkin, ZqThreadEngine());
}

double ZqVXTRenergyLoss::GetXTRenergy(int iPlace, double, int iTransfer) {
  if (GetEnergyTable() == nullptr) {
    return 0.0;
  }
  return ZqXTRSampler(*fTables, false).EnergyInInterval(iPlace, iTransfer, ZqThreadEngine());
}

double ZqVXTRenergyLoss::GetRandomAngle(double energyXTR, int iTkin) {
  if (fTables == nullptr) {
    return 0.0;
  }
  const ZqXTRSampler sampler(*fTables, true);
  if (const ZqPhysicsTable* table = sampler.AngleTable(iTkin)) {
    fCurrentAngleTable = table;
  }
  return sampler.Theta2(energyXTR, iTkin, ZqThreadEngine());
}

double ZqVXTRenergyLoss::GetAngleXTR(int iTR, double position, int iAngle) {
  if (fCurrentAngleTable == nullptr) {
    return 0.0;
  }
  return ZqXTRSampler::Theta2InInterval(*(*fCurrentAngleTable)(static_cast<std::size_t>(iTR)),
                                        position, iAngle, ZqThreadEngine());
}

// ---------------------------------------------------------------------------
// Diagnostic dumps

void ZqVXTRenergyLoss::GetNumberOfPhotons() const {
  if (GetEnergyTable() == nullptr) {
    ZqException("ZqVXTRenergyLoss::GetNumberOfPhotons()", "VXTRELoss02", JustWarning,
                "The XTR energy table is not built yet (call BuildPhysicsTable first): "
                "numberE.dat is not written.");
    return;
  }
  ZqXTRReports::NumberOfPhotons(*GetEnergyTable(), *fProtonEnergyGrid, fTotBin, fVerboseLevel);
}

void ZqVXTRenergyLoss::GetPlateZmuProduct() const {
  // With Lorentz factor 10000 and theta2 1e-8.
  ZqXTRReports::ZmuProduct(
      "plateZmu.dat", "Zmu for plate",
      [this](double energy) { return GetPlateZmuProduct(energy, 10000.0, 1.0e-8); }, fVerboseLevel);
}

void ZqVXTRenergyLoss::GetGasZmuProduct() const {
  ZqXTRReports::ZmuProduct(
      "gasZmu.dat", "Zmu for gas",
      [this](double energy) { return GetGasZmuProduct(energy, 10000.0, 1.0e-8); }, fVerboseLevel);
}
