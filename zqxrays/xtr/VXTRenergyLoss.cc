#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/geometry/VSolid.hh"
#include "zqxrays/binding/geometry/VTouchable.hh"
#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/SandiaTable.hh"
#include "zqxrays/binding/numerics/GaussLegendreRules.hh"
#include "zqxrays/binding/numerics/Integrator.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/numerics/VectorMath.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Exception.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/support/Timer.hh"
#include "zqxrays/binding/support/UsableCpus.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/binding/tables/TableCacheFile.hh"
#include "zqxrays/binding/tables/TableKey.hh"

#include <CLHEP/Vector/Rotation.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>

namespace {
using ZqPhysicalConstants::kElectronMass;
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kPlasmaCof;
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kSpeedOfLight;
using ZqPhysicalConstants::kTwoPi;
constexpr double k2Hbarc = 2.0 * kHbarc;         // MeV mm
constexpr double k4Hbarc = 4.0 * kHbarc;         // MeV mm
constexpr double k2PiHbarc = kTwoPi * kHbarc;    // MeV mm
constexpr double k4PiHbarc = 4.0 * kPi * kHbarc; // MeV mm
constexpr double kHbarc2 = kHbarc * kHbarc;      // MeV^2 mm^2
constexpr double k4Pi = 4.0 * kPi;
constexpr double kFineStructureOverPi = ZqPhysicalConstants::kFineStructure / kPi;

using Integrand = double (ZqVXTRenergyLoss::*)(double);
using Integrator = ZqIntegrator<ZqVXTRenergyLoss, Integrand>;

const ZqMaterial& MaterialAt(int index) {
  return *(*ZqMaterial::GetMaterialTable())[static_cast<std::size_t>(index)];
}

// Compton attenuation (1/mm): the mean cross-section per electron of the
// material's elements (each listed element once) times its electron density.
double ComptonAttenuation(const ZqMaterial& material, double energy) {
  double sumZ = 0.0;
  double sumSigma = 0.0;
  for (const ZqElement* element : material.GetElementVector()) {
    sumZ += element->GetZ();
    sumSigma += ZqVXTRenergyLoss::GetComptonPerAtom(energy, element->GetZ());
  }
  return sumSigma / sumZ * material.GetElectronDensity();
}

// Node values of a vector filled from the top: node last = 0 and node j the sum
// of scale * integral(j, x_j, x_j+1) over the intervals above, over norm.
// Returns the total, before the division.
template <class Integral>
double FillFromTop(ZqPhysicsVector& vector, int nodes, Integral integral, double scale,
                   double norm) {
  double sum = 0.0;
  vector.PutValue(static_cast<std::size_t>(nodes - 1), 0.0);
  for (int j = nodes - 2; j >= 0; --j) {
    const double low = vector.Energy(static_cast<std::size_t>(j));
    const double high = vector.Energy(static_cast<std::size_t>(j + 1));
    sum += scale * integral(j, low, high);
    vector.PutValue(static_cast<std::size_t>(j), sum / norm);
  }
  return sum;
}

// A Gauss-Legendre rule over [a, b] as the integrator evaluates it: the nodes
// m + d_i and m - d_i pair by pair from the innermost outwards, and the sum
// (b - a) / 2 * sum_i w_i (f(m + d_i) + f(m - d_i)).
template <class Rule> constexpr std::size_t kRuleNodes = 2 * Rule::kPairs;

template <class Rule> void RuleNodes(double a, double b, double* x) {
  const double middle = 0.5 * (a + b);
  const double halfWidth = 0.5 * (b - a);
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    const double d = halfWidth * Rule::kAbscissa[i];
    x[2 * i] = middle + d;
    x[2 * i + 1] = middle - d;
  }
}

// The rule's sum over values at RuleNodes, each clipped at 0.
template <class Rule> double ClippedRuleSum(double a, double b, const double* f) {
  const double halfWidth = 0.5 * (b - a);
  double sum = 0.0;
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    sum += Rule::kWeight[i] * (std::max(0.0, f[2 * i]) + std::max(0.0, f[2 * i + 1]));
  }
  return halfWidth * sum;
}

// The rule applied to a function of one double.
template <class Rule, class Function> double RuleIntegral(Function f, double a, double b) {
  const double middle = 0.5 * (a + b);
  const double halfWidth = 0.5 * (b - a);
  double sum = 0.0;
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    const double d = halfWidth * Rule::kAbscissa[i];
    const double upper = f(middle + d);
    const double lower = f(middle - d);
    sum += Rule::kWeight[i] * (upper + lower);
  }
  return halfWidth * sum;
}

// Smallest node index (up to last) whose value is not above the target, in a
// sequence of values that falls to 0 at the last node.
template <class Values> int FirstNodeNotAbove(Values value, double target, int last) {
  int j = 0;
  while (j < last && value(j) > target) {
    ++j;
  }
  return j;
}
} // namespace

ZqVXTRenergyLoss::ZqVXTRenergyLoss(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                                   const ZqMaterial* gasMat, double a, double b, int n,
                                   const ZqString& processName, ZqProcessType type)
    : ZqVDiscreteProcess(processName, type), fRadiatorVolume(anEnvelope) {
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
  fPlatePlasmaEnergy2 = fPlasmaCof * foilMat->GetElectronDensity();
  if (fVerboseLevel > 0) {
    Zqcout << "plate plasma energy = " << std::sqrt(fPlatePlasmaEnergy2) / 1.0e-6 << " eV"
           << std::endl;
  }
  fGasPlasmaEnergy2 = fPlasmaCof * gasMat->GetElectronDensity();
  if (fVerboseLevel > 0) {
    Zqcout << "gas plasma energy = " << std::sqrt(fGasPlasmaEnergy2) / 1.0e-6 << " eV" << std::endl;
  }
  ComputePlatePhotoAbsCof();
  ComputeGasPhotoAbsCof();
  fpParticleChange = &fParticleChange;
}

ZqVXTRenergyLoss::ZqVXTRenergyLoss(const ZqVXTRenergyLoss& master)
    : ZqVDiscreteProcess(master), fRadiatorVolume(master.fRadiatorVolume),
      fGlobalAngleTable(master.fGlobalAngleTable), fEnergyTable(master.fEnergyTable),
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
      fFiniteGuard(master.fFiniteGuard), fCurrentAngleTable(master.fCurrentAngleTable),
      fAngleTableBank(master.fAngleTableBank), fWorker(true) {
  fpParticleChange = &fParticleChange;
}

ZqVXTRenergyLoss::~ZqVXTRenergyLoss() {
  if (!fWorker) {
    delete fRadiatorVolume;
  }
}

void ZqVXTRenergyLoss::StartTracking(ZqTrack* track) {
  ZqVDiscreteProcess::StartTracking(track);
  if (track != nullptr && StartsEvent(*track)) {
    fGamma = 0.0;
    fMeanFreePathCache = DBL_MAX;
  }
}

bool ZqVXTRenergyLoss::IsApplicable(const ZqParticleDefinition& particle) {
  return particle.GetPDGCharge() != 0.0;
}

void ZqVXTRenergyLoss::SetAngleDistribution(bool flag) {
  fAngleDistribution = flag;
  if (flag && fEnergyTable != nullptr && !HasAngleBank()) {
    ZqException("ZqVXTRenergyLoss::SetAngleDistribution", "VXTRELoss03", JustWarning,
                "XTR angle tables requested after the physics tables were built: the "
                "angle-for-energy tables are missing, so XTR angles stay Gaussian until "
                "BuildPhysicsTable is called again.");
  }
}

// ---------------------------------------------------------------------------
// Media

double ZqVXTRenergyLoss::FormationZone(double energy, double gamma, double varAngle,
                                       double plasmaEnergy2) {
  return (k2Hbarc / energy) /
         ((1.0 / gamma) / gamma + varAngle + (plasmaEnergy2 / energy) / energy);
}

std::complex<double> ZqVXTRenergyLoss::ComplexFormationZone(double zone, double mu) {
  // Half the zone, damped by absorption within it: h / (1 - i x), x = h mu.
  const double h = 0.5 * zone;
  const double x = h * mu;
  return {h / (1.0 + x * x), x * h / (1.0 + x * x)};
}

ZQ_VECTOR_KERNEL void ZqVXTRenergyLoss::FormationZones(double energy, double gamma,
                                                       double plasmaEnergy2,
                                                       const double* varAngles, double* zones,
                                                       std::size_t count) {
  // FormationZone with its energy-only terms taken out of the loop, summed in
  // the same order.
  const double numerator = k2Hbarc / energy;
  const double inverseGamma2 = (1.0 / gamma) / gamma;
  const double plasmaTerm = (plasmaEnergy2 / energy) / energy;
  for (std::size_t i = 0; i < count; ++i) {
    zones[i] = numerator / (inverseGamma2 + varAngles[i] + plasmaTerm);
  }
}

ZQ_VECTOR_KERNEL void ZqVXTRenergyLoss::ComplexFormationZones(const double* zones, double mu,
                                                              double* re, double* im,
                                                              std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const double h = 0.5 * zones[i];
    const double x = h * mu;
    re[i] = h / (1.0 + x * x);
    im[i] = x * h / (1.0 + x * x);
  }
}

ZQ_VECTOR_KERNEL void ZqVXTRenergyLoss::OneInterfaceFactors(double energy, const double* varAngles,
                                                            const double* zonePlate,
                                                            const double* zoneGas, double muPlate,
                                                            double muGas, double* re, double* im,
                                                            std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const double hp = 0.5 * zonePlate[i];
    const double xp = hp * muPlate;
    const double hg = 0.5 * zoneGas[i];
    const double xg = hg * muGas;
    const double dr = hp / (1.0 + xp * xp) - hg / (1.0 + xg * xg);
    const double di = xp * hp / (1.0 + xp * xp) - xg * hg / (1.0 + xg * xg);
    const double factor = varAngles[i] * energy / kHbarc / kHbarc;
    re[i] = factor * (dr * dr - di * di);
    im[i] = factor * (2.0 * dr * di);
  }
}

double ZqVXTRenergyLoss::SandiaLinearAbsorption(const ZqSandiaTable& table, double energy) {
  const double* c = table.GetSandiaCofForMaterial(energy);
  const double e2 = energy * energy;
  return c[0] / energy + c[1] / e2 + c[2] / (e2 * energy) + c[3] / (e2 * e2);
}

double ZqVXTRenergyLoss::GetPlateFormationZone(double energy, double gamma, double varAngle) const {
  return FormationZone(energy, gamma, varAngle, fPlatePlasmaEnergy2);
}

std::complex<double> ZqVXTRenergyLoss::GetPlateComplexFZ(double energy, double gamma,
                                                         double varAngle) const {
  return ComplexFormationZone(GetPlateFormationZone(energy, gamma, varAngle),
                              GetPlateLinearPhotoAbs(energy));
}

void ZqVXTRenergyLoss::ComputePlatePhotoAbsCof() {
  fPlatePhotoAbsCof = MaterialAt(fPlateMaterialIndex).GetSandiaTable();
}

double ZqVXTRenergyLoss::GetPlateLinearPhotoAbs(double energy) const {
  return SandiaLinearAbsorption(*fPlatePhotoAbsCof, energy);
}

double ZqVXTRenergyLoss::GetPlateZmuProduct(double energy, double gamma, double varAngle) const {
  return GetPlateFormationZone(energy, gamma, varAngle) * GetPlateLinearPhotoAbs(energy);
}

double ZqVXTRenergyLoss::GetGasFormationZone(double energy, double gamma, double varAngle) const {
  return FormationZone(energy, gamma, varAngle, fGasPlasmaEnergy2);
}

std::complex<double> ZqVXTRenergyLoss::GetGasComplexFZ(double energy, double gamma,
                                                       double varAngle) const {
  return ComplexFormationZone(GetGasFormationZone(energy, gamma, varAngle),
                              GetGasLinearPhotoAbs(energy));
}

void ZqVXTRenergyLoss::ComputeGasPhotoAbsCof() {
  fGasPhotoAbsCof = MaterialAt(fGasMaterialIndex).GetSandiaTable();
}

double ZqVXTRenergyLoss::GetGasLinearPhotoAbs(double energy) const {
  return SandiaLinearAbsorption(*fGasPhotoAbsCof, energy);
}

double ZqVXTRenergyLoss::GetGasZmuProduct(double energy, double gamma, double varAngle) const {
  return GetGasFormationZone(energy, gamma, varAngle) * GetGasLinearPhotoAbs(energy);
}

double ZqVXTRenergyLoss::GetComptonPerAtom(double gammaEnergy, double Z) {
  if (Z < 0.9999 || gammaEnergy < 1.0e-4 || gammaEnergy > 1.0e5 / Z) {
    return 0.0;
  }
  // Below T0 the fit is replaced by a smooth extrapolation that joins it at T0.
  const double t0 = Z < 1.5 ? 0.04 : 0.015; // MeV
  // Coefficients in mm^2 (1 barn = 1e-22 mm^2).
  const double p1 = Z * (2.7965e-23 + 1.9756e-27 * Z - 3.9177999999999994e-29 * Z * Z);
  const double p2 = Z * (-1.8299999999999997e-23 - 1.0205e-24 * Z + 6.824099999999999e-27 * Z * Z);
  const double p3 = Z * (6.7527e-22 - 7.3913e-24 * Z + 6.0479999999999996e-27 * Z * Z);
  const double p4 = Z * (-1.9797999999999997e-21 + 2.7078999999999996e-24 * Z + 3.0274e-26 * Z * Z);
  const auto sigma = [&](double x) {
    return p1 * std::log(1.0 + 2.0 * x) / x +
           (p2 + p3 * x + p4 * x * x) / (1.0 + 20.0 * x + 230.0 * x * x + 440.0 * x * x * x);
  };
  const double x = std::max(gammaEnergy, t0) / kElectronMass;
  const double s0 = sigma(x);
  if (gammaEnergy >= t0) {
    return s0;
  }
  const double s1 = sigma((t0 + 0.001) / kElectronMass); // 1 keV above T0
  const double y = std::log(gammaEnergy / t0);
  const double c1 = -t0 * (s1 - s0) / (0.001 * s0);
  const double c2 = Z > 1.5 ? 0.375 - 0.0556 * std::log(Z) : 0.15;
  return s0 * std::exp(-y * (c1 + c2 * y));
}

double ZqVXTRenergyLoss::GetPlateCompton(double energy) const {
  return ComptonAttenuation(MaterialAt(fPlateMaterialIndex), energy);
}

double ZqVXTRenergyLoss::GetGasCompton(double energy) const {
  return ComptonAttenuation(MaterialAt(fGasMaterialIndex), energy);
}

// ---------------------------------------------------------------------------
// Densities

std::complex<double> ZqVXTRenergyLoss::OneInterfaceXTRdEdx(double energy, double gamma,
                                                           double varAngle) const {
  const std::complex<double> d =
      GetPlateComplexFZ(energy, gamma, varAngle) - GetGasComplexFZ(energy, gamma, varAngle);
  const double factor = varAngle * energy / kHbarc / kHbarc;
  return {factor * (d.real() * d.real() - d.imag() * d.imag()),
          factor * (2.0 * d.real() * d.imag())};
}

double ZqVXTRenergyLoss::GetStackFactor(double energy, double gamma, double varAngle) const {
  return OneInterfaceXTRdEdx(energy, gamma, varAngle).real();
}

void ZqVXTRenergyLoss::GetStackFactors(double energy, double gamma, const double* varAngles,
                                       double* factors, std::size_t count) const {
  if (typeid(*this) != typeid(ZqVXTRenergyLoss)) {
    // A radiator with a stack factor of its own.
    for (std::size_t i = 0; i < count; ++i) {
      factors[i] = GetStackFactor(energy, gamma, varAngles[i]);
    }
    return;
  }
  // The single interface of this class: the real part of OneInterfaceXTRdEdx.
  std::vector<double> zonePlate(count);
  std::vector<double> zoneGas(count);
  std::vector<double> im(count);
  FormationZones(energy, gamma, fPlatePlasmaEnergy2, varAngles, zonePlate.data(), count);
  FormationZones(energy, gamma, fGasPlasmaEnergy2, varAngles, zoneGas.data(), count);
  OneInterfaceFactors(energy, varAngles, zonePlate.data(), zoneGas.data(),
                      GetPlateLinearPhotoAbs(energy), GetGasLinearPhotoAbs(energy), factors,
                      im.data(), count);
}

double ZqVXTRenergyLoss::SpectralAngleXTRdEdx(double varAngle) {
  return std::max(0.0, GetStackFactor(fCurrentEnergy, fGamma, varAngle));
}

double ZqVXTRenergyLoss::AngleSpectralXTRdEdx(double energy) {
  return std::max(0.0, GetStackFactor(energy, fGamma, fCurrentAngle2));
}

double ZqVXTRenergyLoss::SpectralXTRdEdx(double energy, double gamma, double maxAngle2) const {
  // Finer intervals at small angles, where the density peaks near 1/gamma^2.
  static constexpr double split[8] = {0.0, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0};
  constexpr std::size_t nodes = kRuleNodes<ZqGaussLegendre96>;
  std::array<double, 7 * nodes> angles;
  std::array<double, 7 * nodes> factors;
  for (std::size_t i = 0; i < 7; ++i) {
    RuleNodes<ZqGaussLegendre96>(split[i] * maxAngle2, split[i + 1] * maxAngle2,
                                 &angles[i * nodes]);
  }
  GetStackFactors(energy, gamma, angles.data(), factors.data(), angles.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < 7; ++i) {
    sum += ClippedRuleSum<ZqGaussLegendre96>(split[i] * maxAngle2, split[i + 1] * maxAngle2,
                                             &factors[i * nodes]);
  }
  return sum;
}

double ZqVXTRenergyLoss::SpectralXTRdEdx(double energy) {
  fCurrentEnergy = energy;
  return SpectralXTRdEdx(energy, fGamma, fTableMaxAngle2);
}

double ZqVXTRenergyLoss::OneBoundaryXTRNdensity(double energy, double gamma,
                                                double varAngle) const {
  const double s = 1.0 / (gamma * gamma) + varAngle;
  const double e2 = energy * energy;
  const double plate = 1.0 / (s + fPlatePlasmaEnergy2 / e2);
  const double gas = 1.0 / (s + fGasPlasmaEnergy2 / e2);
  return (varAngle / energy) * (plate - gas) * (plate - gas);
}

double ZqVXTRenergyLoss::XTRNSpectralAngleDensity(double varAngle) {
  return OneBoundaryXTRNdensity(fCurrentEnergy, fGamma, varAngle) *
         GetStackFactor(fCurrentEnergy, fGamma, varAngle);
}

double ZqVXTRenergyLoss::XTRNAngleSpectralDensity(double energy) {
  return OneBoundaryXTRNdensity(energy, fGamma, fCurrentAngle2) *
         GetStackFactor(energy, fGamma, fCurrentAngle2);
}

double ZqVXTRenergyLoss::XTRNAngleDensity(double varAngle) {
  fCurrentAngle2 = varAngle;
  return Integrator().Legendre96(this, &ZqVXTRenergyLoss::XTRNAngleSpectralDensity,
                                 fTableMinEnergyTR, fTableMaxEnergyTR);
}

double ZqVXTRenergyLoss::XTRNSpectralDensity(double energy) {
  const Integrator integral;
  fCurrentEnergy = energy;
  const double split = 0.2 * fTableMaxAngle2;
  return integral.Legendre96(this, &ZqVXTRenergyLoss::XTRNSpectralAngleDensity, 0.0, split) +
         integral.Legendre10(this, &ZqVXTRenergyLoss::XTRNSpectralAngleDensity, split,
                             fTableMaxAngle2);
}

int ZqVXTRenergyLoss::SmallestIntegerNotBelow(double x) {
  const int truncated = static_cast<int>(x);
  return x > truncated ? truncated + 1 : truncated;
}

double ZqVXTRenergyLoss::ModeNumber(double energy, double gamma) const {
  return ((fPlateThickness + fGasThickness) * energy / (gamma * gamma) +
          (fPlateThickness * fPlatePlasmaEnergy2 + fGasThickness * fGasPlasmaEnergy2) / energy) /
         k4PiHbarc;
}

double ZqVXTRenergyLoss::ResonanceModeTerm(int k, double modeNumber, double cPlate,
                                           double cGas) const {
  const double s = std::sin(kPi * fPlateThickness * (k + cGas) / (fPlateThickness + fGasThickness));
  const double gasTerm = k + cGas;
  const double plateTerm = k - cPlate;
  return s * s * std::abs(k - modeNumber) / (gasTerm * gasTerm * (plateTerm * plateTerm));
}

void ZqVXTRenergyLoss::PrintShapeParameters() const {
  Zqcout << "fAlphaPlate = " << fAlphaPlate << " ; fAlphaGas = " << fAlphaGas << std::endl;
}

double ZqVXTRenergyLoss::StackDamping(double energy) const {
  const double mup = GetPlateLinearPhotoAbs(energy);
  const double mug = GetGasLinearPhotoAbs(energy);
  return std::exp(-0.5 * fPlateCount * (mup * fPlateThickness + mug * fGasThickness));
}

double ZqVXTRenergyLoss::DiscreteModeSum(double energy, double gamma, int modes,
                                         bool printModes) const {
  const double tp = fPlateThickness;
  const double tg = fGasThickness;
  const bool print = printModes && fVerboseLevel > 2;

  const double c = (fPlatePlasmaEnergy2 - fGasPlasmaEnergy2) / (k4PiHbarc * energy);
  const double c1 = tp * c;
  const double c2 = tg * c;
  const double m = ModeNumber(energy, gamma);
  const int kMin = SmallestIntegerNotBelow(m);
  const int kMax = kMin + modes - 1;
  if (print) {
    Zqcout << c1 << "     " << c2 << "        " << m << std::endl;
    Zqcout << "kMin = " << kMin << ";    kMax = " << kMax << std::endl;
  }
  double sum = 0.0;
  for (int k = kMin; k <= kMax; ++k) {
    const double term = ResonanceModeTerm(k, m, c1, c2);
    sum += term;
    if (print) {
      const double theta = std::sqrt(k4PiHbarc * std::abs(k - m) / ((tp + tg) * energy));
      Zqcout << k << "   " << theta << "     " << term << "      " << sum << std::endl;
    }
  }
  return (c1 + c2) * (c1 + c2) * sum / energy;
}

double ZqVXTRenergyLoss::AngleXTRdEdx(double varAngle) {
  return AngleXTRdEdx(varAngle, fGamma);
}

double ZqVXTRenergyLoss::AngleXTRdEdx(double varAngle, double gamma) const {
  const double a = fPlateThickness;
  const double b = fGasThickness;
  const double c1 = (a + b) * (1.0 / (gamma * gamma) + varAngle);
  const double c2 = a * fPlatePlasmaEnergy2 + b * fGasPlasmaEnergy2;
  const int kMin = SmallestIntegerNotBelow(std::sqrt(c1 * c2) / k2PiHbarc);
  double sum = 0.0;
  for (int k = kMin; k <= kMin + 9; ++k) {
    // Order k is in resonance at the two roots of c1 e^2 - 2 t1 e + c2 = 0.
    const double t1 = k2PiHbarc * k;
    const double t2 = std::sqrt(t1 * t1 - c1 * c2);
    for (const double e : {(t1 + t2) / c1, (t1 - t2) / c1}) {
      if (!(e >= fTheMinEnergyTR && e <= fTheMaxEnergyTR)) {
        continue;
      }
      const double s = e * e * (1.0 / (gamma * gamma) + varAngle);
      const double phase = a * (s + fPlatePlasmaEnergy2) / (k4Hbarc * e);
      const double d = std::abs(c1 / k4Hbarc - c2 / (k4Hbarc * e * e));
      if (d > 0.0) {
        const double w = e * kHbarc / (s + fGasPlasmaEnergy2) - a / (4.0 * phase);
        const double sinPhase = std::sin(phase);
        sum += w * w * e * sinPhase * sinPhase / d;
      }
    }
  }
  return fPlateCount * k4Pi * sum * varAngle / kHbarc2;
}

// ---------------------------------------------------------------------------
// Tables

double ZqVXTRenergyLoss::BinLorentzFactor(int i) const {
  return 1.0 + fProtonEnergyGrid->Energy(static_cast<std::size_t>(i)) / kProtonMass;
}

ZqVXTRenergyLoss::LorentzFactorBin ZqVXTRenergyLoss::TableBin(int i, double cof) const {
  const double gamma = BinLorentzFactor(i);
  double limit = cof / (gamma * gamma);
  if (limit > fTheMaxAngle) {
    limit = fTheMaxAngle;
  } else if (limit < fTheMinAngle) {
    limit = fTheMinAngle;
  }
  return {gamma, limit};
}

void ZqVXTRenergyLoss::StartTableBuild() {
  fTheMinAngle = 0.001;
  SetTableEnergyLimits();
}

void ZqVXTRenergyLoss::EndTableBuild(double cof) {
  if (fTotBin > 0) {
    fTableMaxAngle2 = TableBin(fTotBin - 1, cof).maxAngle2;
  }
  fGamma = 0.0;
}

void ZqVXTRenergyLoss::SetTableEnergyLimits() {
  fTableMinEnergyTR = std::max(fTheMinEnergyTR, 0.0);
  fTableMaxEnergyTR = std::max(fTheMaxEnergyTR, 0.0);
}

bool ZqVXTRenergyLoss::HasAngleBank() const {
  return fAngleTableBank.size() >= static_cast<std::size_t>(fTotBin);
}

void ZqVXTRenergyLoss::ForEachLorentzFactorBin(const std::function<void(int)>& build,
                                               bool progress) {
  const int bins = std::max(fTotBin, 0);
  int threads = fTableThreads > 0 ? fTableThreads : ZqUsableCpus();
  if (fVerboseLevel > 2) {
    threads = 1; // their messages come from inside the bins
  }
  threads = std::min(std::max(threads, 1), std::max(bins, 1));

  std::atomic<int> next{0}; // the next bin to take; bins once the build stops
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0; // bins done, under the mutex
  int stopped = 0;  // threads done, under the mutex
  std::exception_ptr binError;
  const auto work = [&] {
    for (int i = next++; i < bins; i = next++) {
      std::exception_ptr failure;
      try {
        build(i);
      } catch (...) {
        failure = std::current_exception();
        next = bins; // the other threads take no further bin
      }
      const std::lock_guard<std::mutex> lock(mutex);
      if (failure && !binError) {
        binError = failure;
      }
      ++finished;
      changed.notify_one();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    ++stopped;
    changed.notify_one();
  };

  std::vector<std::thread> pool;
  if (threads > 1) {
    try {
      for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work);
      }
    } catch (const std::system_error&) {
      // Fewer threads than asked for; those started share all bins.
    }
  }
  if (pool.empty()) {
    for (int i = 0; i < bins; ++i) {
      build(i);
      if (progress) {
        AdvanceTableProgress();
      }
    }
    return;
  }
  // The calling thread reports the finished bins; a report that throws (a
  // host's interrupt) stops the build like a failing bin.
  const int workers = static_cast<int>(pool.size());
  std::exception_ptr progressError;
  int reported = 0;
  std::unique_lock<std::mutex> lock(mutex);
  while (stopped < workers || reported < finished) {
    changed.wait(lock, [&] { return stopped == workers || reported < finished; });
    const int now = binError ? reported : finished; // no report after a failure
    lock.unlock();
    for (; reported < now; ++reported) {
      if (progress && !progressError) {
        try {
          AdvanceTableProgress();
        } catch (...) {
          progressError = std::current_exception();
          next = bins;
        }
      }
    }
    lock.lock();
    if (binError) {
      reported = finished;
    }
  }
  lock.unlock();
  for (std::thread& thread : pool) {
    thread.join();
  }
  if (progressError) {
    std::rethrow_exception(progressError);
  }
  if (binError) {
    std::rethrow_exception(binError);
  }
}

void ZqVXTRenergyLoss::BuildPhysicsTable(const ZqParticleDefinition& particle) {
  // A worker reads the master's tables; it builds only if it has none.
  if (fWorker && fEnergyTable != nullptr && (!fAngleDistribution || HasAngleBank())) {
    return;
  }
  if (particle.GetPDGCharge() == 0.0) {
    ZqException("ZqVXTRenergyLoss::BuildPhysicsTable", "Notification", JustWarning,
                "XTR initialisation for neutral particle ?!");
  }
  fTableSteps = fTotBin * (fAngleDistribution ? 2 : 1);
  fTableStepsDone = 0;
  if (fTableProgress && fTableSteps > 0) {
    fTableProgress(0, fTableSteps);
  }
  BuildEnergyTable();
  if (fAngleDistribution) {
    if (fVerboseLevel > 0) {
      Zqcout << "Build angle for energy distribution according the current radiator" << std::endl;
    }
    BuildAngleForEnergyBank();
  }
  fTableSteps = 0;
}

void ZqVXTRenergyLoss::AdvanceTableProgress() {
  if (fTableSteps > 0 && fTableProgress) {
    fTableStepsDone = std::min(fTableStepsDone + 1, fTableSteps);
    fTableProgress(fTableStepsDone, fTableSteps);
  }
}

namespace {
void PrintTableHeader() {
  Zqcout << std::endl
         << "Lorentz Factor"
         << "\t"
         << "XTR photon number" << std::endl
         << std::endl;
}

using TableOwner = ZqOwnedTable;
TableOwner OwnedTable(std::size_t size) {
  return TableOwner(new ZqPhysicsTable(size));
}

// One slot per Lorentz-factor bin, filled by the bins' threads (a table cannot
// grow from several threads) and handed to a table in bin order.
template <class T> using BinSlots = std::vector<std::unique_ptr<T>>;

// Appends the tables to a bank in order, owned by the bank's shared pointers;
// the current table is the last.
void AppendToBank(std::vector<TableOwner>& tables,
                  std::vector<std::shared_ptr<ZqPhysicsTable>>& bank, ZqPhysicsTable*& current) {
  for (TableOwner& table : tables) {
    bank.emplace_back(std::move(table));
    current = bank.back().get();
  }
}

void InsertInOrder(ZqPhysicsTable& table, BinSlots<ZqPhysicsVector>& slots) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    table.insertAt(i, slots[i].release());
  }
}
} // namespace

ZqPhysicsVector* ZqVXTRenergyLoss::EnergyVector(const LorentzFactorBin& bin, double* total) const {
  auto vector = std::make_unique<ZqPhysicsLogVector>(fTableMinEnergyTR, fTableMaxEnergyTR,
                                                     static_cast<std::size_t>(fBinTR));
  const auto spectrum = [&](double energy) {
    return SpectralXTRdEdx(energy, bin.gamma, bin.maxAngle2);
  };
  *total = FillFromTop(
      *vector, fBinTR,
      [&](int, double low, double high) {
        return RuleIntegral<ZqGaussLegendre10>(spectrum, low, high);
      },
      fCofTR, fRadiatorThickness);
  return vector.release();
}

void ZqVXTRenergyLoss::BuildEnergyTable() {
  fEnergyTable.reset(); // instances that share the old table keep it
  StartTableBuild();
  Zqcout.precision(4);
  ZqTimer timer;
  timer.Start();
  if (fVerboseLevel > 0) {
    PrintTableHeader();
  }
  const auto bins = static_cast<std::size_t>(std::max(fTotBin, 0));
  BinSlots<ZqPhysicsVector> vectors(bins);
  std::vector<double> totals(bins);
  ForEachLorentzFactorBin(
      [&](int i) {
        const auto k = static_cast<std::size_t>(i);
        vectors[k].reset(EnergyVector(TableBin(i, 2500.0), &totals[k]));
      },
      true);
  fEnergyTable = ZqMakeSharedPhysicsTable(bins);
  InsertInOrder(*fEnergyTable, vectors);
  for (int i = 0; i < fTotBin; ++i) {
    if (fVerboseLevel > 0) {
      Zqcout << BinLorentzFactor(i) << "\t" << totals[static_cast<std::size_t>(i)] << std::endl;
    }
  }
  timer.Stop();
  Zqcout.precision(6);
  if (fVerboseLevel > 0) {
    Zqcout << std::endl
           << "total time for build X-ray TR energy loss tables = " << timer.GetUserElapsed()
           << " s" << std::endl;
  }
  EndTableBuild(2500.0);
}

ZqPhysicsTable* ZqVXTRenergyLoss::AngleForEnergyTable(const LorentzFactorBin& bin,
                                                      const ZqPhysicsLogVector& energies) const {
  constexpr std::size_t nodes = kRuleNodes<ZqGaussLegendre10>;
  const std::size_t intervals = fBinTR > 1 ? static_cast<std::size_t>(fBinTR - 1) : 0;
  std::vector<double> angles(intervals * nodes);
  std::vector<double> factors(intervals * nodes);
  TableOwner table = OwnedTable(static_cast<std::size_t>(fBinTR));
  for (int j = 0; j < fBinTR; ++j) {
    auto angleVector = std::make_unique<ZqPhysicsLinearVector>(0.0, bin.maxAngle2,
                                                               static_cast<std::size_t>(fBinTR));
    for (std::size_t k = 0; k < intervals; ++k) {
      RuleNodes<ZqGaussLegendre10>(angleVector->Energy(k), angleVector->Energy(k + 1),
                                   &angles[k * nodes]);
    }
    // All nodes of the vector's intervals in one batch.
    GetStackFactors(energies.Energy(static_cast<std::size_t>(j)), bin.gamma, angles.data(),
                    factors.data(), angles.size());
    FillFromTop(
        *angleVector, fBinTR,
        [&](int k, double low, double high) {
          return ClippedRuleSum<ZqGaussLegendre10>(low, high,
                                                   &factors[static_cast<std::size_t>(k) * nodes]);
        },
        1.0, 1.0);
    table->insertAt(static_cast<std::size_t>(j), angleVector.release());
  }
  return table.release();
}

void ZqVXTRenergyLoss::BuildAngleForEnergyBank() {
  // The regular stacks have analytic resonance angle tables.
  if (fResonanceAngleTables) {
    BuildAngleTable();
    return;
  }
  StartTableBuild();
  const ZqPhysicsLogVector energies(fTableMinEnergyTR, fTableMaxEnergyTR,
                                    static_cast<std::size_t>(fBinTR));
  Zqcout.precision(4);
  ZqTimer timer;
  timer.Start();
  std::vector<TableOwner> bank;
  for (int i = 0; i < fTotBin; ++i) {
    bank.emplace_back(nullptr);
  }
  ForEachLorentzFactorBin(
      [&](int i) {
        bank[static_cast<std::size_t>(i)].reset(AngleForEnergyTable(TableBin(i, 2500.0), energies));
      },
      true);
  AppendToBank(bank, fAngleTableBank, fCurrentAngleTable);
  timer.Stop();
  Zqcout.precision(6);
  if (fVerboseLevel > 0) {
    Zqcout << std::endl
           << "total time for build X-ray TR angle for energy loss tables = "
           << timer.GetUserElapsed() << " s" << std::endl;
  }
  EndTableBuild(2500.0);
}

void ZqVXTRenergyLoss::BuildAngleTable() {
  StartTableBuild();
  Zqcout.precision(4);
  ZqTimer timer;
  timer.Start();
  if (fVerboseLevel > 0) {
    PrintTableHeader();
  }
  std::vector<TableOwner> bank;
  for (int i = 0; i < fTotBin; ++i) {
    bank.emplace_back(nullptr);
  }
  ForEachLorentzFactorBin(
      [&](int i) {
        const LorentzFactorBin bin = TableBin(i, 25.0);
        TableOwner table = OwnedTable(static_cast<std::size_t>(fBinTR));
        for (int j = 0; j < fBinTR; ++j) {
          table->insertAt(static_cast<std::size_t>(j),
                          AngleVector(fPhotonEnergyGrid->Energy(static_cast<std::size_t>(j)),
                                      fBinTR, bin.gamma, bin.maxAngle2));
        }
        bank[static_cast<std::size_t>(i)] = std::move(table);
      },
      true);
  AppendToBank(bank, fAngleTableBank, fCurrentAngleTable);
  timer.Stop();
  Zqcout.precision(6);
  if (fVerboseLevel > 0) {
    Zqcout << std::endl
           << "total time for build XTR angle for given energy tables = " << timer.GetUserElapsed()
           << " s" << std::endl;
  }
  EndTableBuild(25.0);
}

ZqPhysicsFreeVector* ZqVXTRenergyLoss::GetAngleVector(double energy, int n) {
  return AngleVector(energy, n, fGamma, fTableMaxAngle2);
}

ZqPhysicsFreeVector* ZqVXTRenergyLoss::AngleVector(double energy, int n, double gamma,
                                                   double maxAngle2) const {
  auto* angleVector = new ZqPhysicsFreeVector(static_cast<std::size_t>(std::max(n, 0)));
  const double a = fPlateThickness;
  const double b = fGasThickness;
  const double kReal = ModeNumber(energy, gamma);
  const int kMin = SmallestIntegerNotBelow(kReal);
  const double c = (fPlatePlasmaEnergy2 - fGasPlasmaEnergy2) / k4PiHbarc / energy;
  const double cA = c * a;
  const double cB = c * b;
  // Order k emits at theta2 proportional to its distance from the mode number.
  const auto theta2 = [&](int k) { return k4PiHbarc * std::abs(k - kReal) / energy / (a + b); };
  if (fVerboseLevel > 2) {
    Zqcout << "n-1 = " << n - 1 << "; theta = " << std::sqrt(maxAngle2) * gamma << "; tmp = " << 0
           << ";    angleSum = " << 0 << std::endl;
  }
  if (n < 1) {
    return angleVector;
  }
  if (n == 1) {
    angleVector->PutValue(0, 0.0, 0.0);
    return angleVector;
  }
  double angleSum = 0.0;
  for (int iTheta = n - 1; iTheta >= 1; --iTheta) {
    const int k = kMin + iTheta - 1;
    const double tmp = ResonanceModeTerm(k, kReal, cA, cB);
    if (iTheta < n - 1) {
      angleSum += tmp;
    }
    if (fVerboseLevel > 2) {
      Zqcout << "iTheta = " << iTheta << "; k = " << k
             << "; theta = " << std::sqrt(theta2(k)) * gamma << "; tmp = " << tmp
             << ";    angleSum = " << angleSum << std::endl;
    }
    angleVector->PutValue(static_cast<std::size_t>(iTheta), theta2(k), angleSum);
  }
  const double lowest = ResonanceModeTerm(kMin, kReal, cA, cB);
  angleSum += lowest / 2.0;
  if (fVerboseLevel > 2) {
    Zqcout << "iTheta = " << 0 << "; theta = " << 0 << "; tmp = " << lowest
           << ";    angleSum = " << angleSum << std::endl;
  }
  angleVector->PutValue(0, 0.0, angleSum);
  return angleVector;
}

void ZqVXTRenergyLoss::BuildGlobalAngleTable() {
  fGlobalAngleTable.reset(); // instances that share the old table keep it
  StartTableBuild();
  Zqcout.precision(4);
  ZqTimer timer;
  timer.Start();
  if (fVerboseLevel > 0) {
    PrintTableHeader();
  }
  const auto bins = static_cast<std::size_t>(std::max(fTotBin, 0));
  BinSlots<ZqPhysicsVector> vectors(bins);
  std::vector<double> sums(bins);
  ForEachLorentzFactorBin(
      [&](int i) {
        const LorentzFactorBin bin = TableBin(i, 25.0);
        auto angleVector = std::make_unique<ZqPhysicsLinearVector>(
            0.0, bin.maxAngle2, static_cast<std::size_t>(fBinTR));
        const auto density = [&](double varAngle) { return AngleXTRdEdx(varAngle, bin.gamma); };
        sums[static_cast<std::size_t>(i)] = FillFromTop(
            *angleVector, fBinTR,
            [&](int, double low, double high) {
              return RuleIntegral<ZqGaussLegendre96>(density, low, high);
            },
            fCofTR, 1.0);
        vectors[static_cast<std::size_t>(i)] = std::move(angleVector);
      },
      false);
  fGlobalAngleTable = ZqMakeSharedPhysicsTable(bins);
  InsertInOrder(*fGlobalAngleTable, vectors);
  for (int i = 0; i < fTotBin; ++i) {
    if (fVerboseLevel > 1) {
      Zqcout << BinLorentzFactor(i) << "\t" << sums[static_cast<std::size_t>(i)] << std::endl;
    }
  }
  timer.Stop();
  Zqcout.precision(6);
  if (fVerboseLevel > 0) {
    Zqcout << std::endl
           << "total time for build X-ray TR angle tables = " << timer.GetUserElapsed() << " s"
           << std::endl;
  }
  EndTableBuild(25.0);
}

// ---------------------------------------------------------------------------
// Tables kept between runs

namespace {
// Changes whenever the tables' arithmetic changes within one library version.
constexpr int kTableRevision = 1;
} // namespace

void ZqVXTRenergyLoss::AddTableInputs(ZqTableKey& key) const {
  key.Add("ZqVXTRenergyLoss").Add(ZQXRAYS_LIBRARY_VERSION).Add(kTableRevision);
  key.Add(typeid(*this).name());
  key.Add(fPlateThickness).Add(fGasThickness).Add(fPlateCount).Add(fAlphaPlate).Add(fAlphaGas);
  key.Add(fAngleDistribution).Add(fResonanceAngleTables).Add(fIncludeCompton);
  key.Add(fTheMinEnergyTR).Add(fTheMaxEnergyTR).Add(fTheMaxAngle).Add(fBinTR);
  key.Add(fMinProtonTkin).Add(fMaxProtonTkin).Add(fTotBin).Add(fCofTR).Add(fPlasmaCof);
  key.Add(fPlatePlasmaEnergy2).Add(fGasPlasmaEnergy2);
  key.Add(MaterialAt(fPlateMaterialIndex)).Add(MaterialAt(fGasMaterialIndex));
}

std::string ZqVXTRenergyLoss::GetTableCachePath(const ZqString& directory) const {
  ZqTableKey key;
  AddTableInputs(key);
  return ZqTableCacheFile::PathFor(directory, "xtr", key);
}

bool ZqVXTRenergyLoss::StorePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                         bool) {
  if (fEnergyTable == nullptr || (fAngleDistribution && !HasAngleBank())) {
    return false;
  }
  std::vector<const ZqPhysicsTable*> tables{fEnergyTable.get()};
  if (fAngleDistribution) {
    // The bank's first fTotBin tables are the ones sampled.
    for (int i = 0; i < fTotBin; ++i) {
      tables.push_back(fAngleTableBank[static_cast<std::size_t>(i)].get());
    }
  }
  ZqTableKey key;
  AddTableInputs(key);
  std::string why;
  if (!ZqTableCacheFile::Write(ZqTableCacheFile::PathFor(directory, "xtr", key), key, tables,
                               why)) {
    ZqException("ZqVXTRenergyLoss::StorePhysicsTable", "VXTRELoss05", JustWarning,
                ("XTR tables not kept: " + why).c_str());
    return false;
  }
  return true;
}

bool ZqVXTRenergyLoss::RetrievePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                            bool) {
  ZqTableKey key;
  AddTableInputs(key);
  const std::string path = ZqTableCacheFile::PathFor(directory, "xtr", key);
  if (!std::filesystem::exists(path)) {
    return false;
  }
  std::string why;
  std::vector<ZqOwnedTable> tables = ZqTableCacheFile::Read(path, key, why);
  const std::size_t expected = 1 + (fAngleDistribution ? static_cast<std::size_t>(fTotBin) : 0);
  // Log and linear vectors of fBinTR bins have a node more; resonance angle vectors do not.
  const auto bins = static_cast<std::size_t>(fTotBin);
  const auto nodes = static_cast<std::size_t>(fBinTR);
  const std::size_t angleNodes = fResonanceAngleTables ? nodes : nodes + 1;
  bool valid =
      tables.size() == expected && ZqTableCacheFile::HasShape(tables[0].get(), bins, nodes + 1);
  for (std::size_t i = 1; valid && i < tables.size(); ++i) {
    valid = ZqTableCacheFile::HasShape(tables[i].get(), nodes, angleNodes);
  }
  if (!valid) {
    if (why.empty()) {
      why = path + " does not hold the tables of this radiator";
    }
    ZqException("ZqVXTRenergyLoss::RetrievePhysicsTable", "VXTRELoss06", JustWarning,
                ("XTR tables rebuilt: " + why).c_str());
    return false;
  }
  StartTableBuild();
  fEnergyTable = std::move(tables[0]); // instances that share the old table keep it
  std::vector<TableOwner> bank;
  for (std::size_t i = 1; i < tables.size(); ++i) {
    bank.push_back(std::move(tables[i]));
  }
  AppendToBank(bank, fAngleTableBank, fCurrentAngleTable);
  EndTableBuild(fAngleDistribution && fResonanceAngleTables ? 25.0 : 2500.0);
  // All steps of the build done at once.
  const int steps = fTotBin * (fAngleDistribution ? 2 : 1);
  if (fTableProgress && steps > 0) {
    fTableProgress(0, steps);
    fTableProgress(steps, steps);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Step limitation and emission

bool ZqVXTRenergyLoss::IsInRadiator(const ZqTrack& track) const {
  const ZqVPhysicalVolume* volume = track.GetVolume();
  return volume != nullptr && volume->GetLogicalVolume() == fRadiatorVolume;
}

int ZqVXTRenergyLoss::FindTkinBin(double scaledTkin) const {
  int i = 0;
  while (i < fTotBin && fProtonEnergyGrid->Energy(static_cast<std::size_t>(i)) <= scaledTkin) {
    ++i;
  }
  return i;
}

ZqVXTRenergyLoss::BinBlend ZqVXTRenergyLoss::BlendBins(double scaledTkin, int iTkin) const {
  if (iTkin >= fTotBin) {
    // Above the last node the last bin is used alone.
    return {fTotBin - 1, fTotBin - 1, 1.0, 0.0};
  }
  if (iTkin <= 0) {
    // Below the grid (no XTR in tracking): a direct caller gets the first bin.
    return {0, 0, 1.0, 0.0};
  }
  const double low = fProtonEnergyGrid->Energy(static_cast<std::size_t>(iTkin - 1));
  const double high = fProtonEnergyGrid->Energy(static_cast<std::size_t>(iTkin));
  return {iTkin - 1, iTkin, (high - scaledTkin) / (high - low), (scaledTkin - low) / (high - low)};
}

double ZqVXTRenergyLoss::BlendedEnergyTableValue(const BinBlend& blend, int node) const {
  const auto j = static_cast<std::size_t>(node);
  return blend.w1 * (*(*fEnergyTable)(static_cast<std::size_t>(blend.lower)))(j) +
         blend.w2 * (*(*fEnergyTable)(static_cast<std::size_t>(blend.upper)))(j);
}

double ZqVXTRenergyLoss::GetMeanFreePath(const ZqTrack& track, double,
                                         ZqForceCondition* condition) {
  *condition = NotForced;
  if (!IsInRadiator(track) || !fFiniteGuard.Admits(track)) {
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
  if (fEnergyTable == nullptr) {
    return DBL_MAX;
  }
  const double scaledTkin = (kProtonMass / mass) * tkin;
  const int iTkin = FindTkinBin(scaledTkin);
  if (iTkin == 0) {
    return DBL_MAX;
  }
  const double charge = definition->GetPDGCharge();
  const double photonsPerMm =
      charge * charge * BlendedEnergyTableValue(BlendBins(scaledTkin, iTkin), 0);
  fMeanFreePathCache = photonsPerMm >= DBL_MIN ? 1.0 / photonsPerMm : DBL_MAX;
  fGamma = gamma;
  if (fVerboseLevel > 1) {
    Zqcout << " lambda = " << fMeanFreePathCache << " mm" << std::endl;
  }
  return fMeanFreePathCache;
}

ZqParticleChange* ZqVXTRenergyLoss::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  fParticleChange.Initialize(track);
  if (!fFiniteGuard.Admits(track, &step)) {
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
  if (fEnergyTable == nullptr) {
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
  const int iTkin = FindTkinBin(scaledTkin);
  CLHEP::Hep3Vector position = step.GetPostStepPoint()->GetPosition();
  double time = step.GetPostStepPoint()->GetGlobalTime();
  if (iTkin == 0) {
    if (fVerboseLevel > 0) {
      Zqcout << "Go out from ZqVXTRenergyLoss::PostStepDoIt:iTkin = " << iTkin << std::endl;
    }
    return ZqVDiscreteProcess::PostStepDoIt(track, step);
  }
  fParticleChange.SetNumberOfSecondaries(1);

  const double energyTR = GetXTRrandomEnergy(scaledTkin, iTkin);
  if (fVerboseLevel > 1) {
    Zqcout << "energyTR = " << energyTR / 0.001 << " keV" << std::endl;
  }
  double theta = 0.0;
  if (fAngleDistribution && HasAngleBank()) {
    const double varAngle = GetRandomAngle(energyTR, iTkin);
    theta = varAngle > 0.0 ? std::min(std::sqrt(varAngle), kMaxEmissionAngle) : 0.0;
  } else {
    // Folded Gaussian of width pi / gamma, the typical XTR cone.
    theta = std::min(std::abs(ZqGaussDeviate(0.0, kPi / gamma)), kMaxEmissionAngle);
  }
  const double phi = kTwoPi * ZqFlatRandom();
  CLHEP::Hep3Vector photonDirection(std::sin(theta) * std::cos(phi),
                                    std::sin(theta) * std::sin(phi), std::cos(theta));
  photonDirection.rotateUz(direction);
  auto* photon = new ZqDynamicParticle(ZqGamma::Gamma(), photonDirection, energyTR);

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
    localPoint -= touchable->GetTranslation(0);
    if (const CLHEP::HepRotation* rotation = touchable->GetRotation(0)) {
      localPoint = (*rotation) * localPoint;
      localDirection = (*rotation) * localDirection;
    }
  }
  return fRadiatorVolume->GetSolid()->DistanceToOut(localPoint, localDirection);
}

double ZqVXTRenergyLoss::GetXTRrandomEnergy(double scaledTkin, int iTkin) {
  const BinBlend blend = BlendBins(scaledTkin, iTkin);
  const double target = BlendedEnergyTableValue(blend, 0) * ZqFlatRandom();
  const int j = FirstNodeNotAbove([&](int node) { return BlendedEnergyTableValue(blend, node); },
                                  target, fBinTR - 1);
  return std::max(0.0, GetXTRenergy(blend.lower, target, j));
}

double ZqVXTRenergyLoss::GetXTRenergy(int iPlace, double, int iTransfer) {
  const ZqPhysicsVector& v = *(*fEnergyTable)(static_cast<std::size_t>(iPlace));
  if (iTransfer == 0) {
    return v.Energy(0);
  }
  const double x1 = v.Energy(static_cast<std::size_t>(iTransfer - 1));
  const double x2 = v.Energy(static_cast<std::size_t>(iTransfer));
  if (x1 == x2) {
    return x2;
  }
  // Uniform within the selected photon-energy interval.
  return x1 + (x2 - x1) * ZqFlatRandom();
}

double ZqVXTRenergyLoss::GetRandomAngle(double energyXTR, int iTkin) {
  const int i = iTkin >= fTotBin ? fTotBin - 1 : iTkin;
  if (static_cast<std::size_t>(i) >= fAngleTableBank.size()) {
    return 0.0; // no angle table for this bin
  }
  fCurrentAngleTable = fAngleTableBank[static_cast<std::size_t>(i)].get();
  int j = 0;
  while (j < fBinTR - 1 && fPhotonEnergyGrid->Energy(static_cast<std::size_t>(j)) <= energyXTR) {
    ++j;
  }
  const ZqPhysicsVector& v = *(*fCurrentAngleTable)(static_cast<std::size_t>(j));
  const double target = v(0) * ZqFlatRandom();
  const int m = FirstNodeNotAbove([&](int node) { return v(static_cast<std::size_t>(node)); },
                                  target, fBinTR - 1);
  return GetAngleXTR(j, target, m);
}

double ZqVXTRenergyLoss::GetAngleXTR(int iTR, double position, int iAngle) {
  const ZqPhysicsVector& v = *(*fCurrentAngleTable)(static_cast<std::size_t>(iTR));
  if (iAngle == 0) {
    return v.Energy(0);
  }
  const auto n = static_cast<std::size_t>(iAngle);
  const double x1 = v.Energy(n - 1);
  const double x2 = v.Energy(n);
  const double y1 = v(n - 1);
  const double y2 = v(n);
  if (x1 == x2) {
    return x2;
  }
  if (y1 == y2) {
    return x1 + (x2 - x1) * ZqFlatRandom();
  }
  // Linear interpolation of the cumulative distribution.
  return x1 + (position - y1) * (x2 - x1) / (y2 - y1);
}

// ---------------------------------------------------------------------------
// Diagnostic dumps

void ZqVXTRenergyLoss::GetNumberOfPhotons() const {
  if (fEnergyTable == nullptr) {
    ZqException("ZqVXTRenergyLoss::GetNumberOfPhotons()", "VXTRELoss02", JustWarning,
                "The XTR energy table is not built yet (call BuildPhysicsTable first): "
                "numberE.dat is not written.");
    return;
  }
  std::ofstream numberE("numberE.dat", std::ios::out | std::ios::trunc);
  numberE.setf(std::ios::scientific, std::ios::floatfield);
  std::ofstream numberAng("numberAng.dat", std::ios::out | std::ios::trunc);
  numberAng.setf(std::ios::scientific, std::ios::floatfield);
  for (int i = 0; i < fTotBin; ++i) {
    const double gamma = BinLorentzFactor(i);
    const double photons = (*(*fEnergyTable)(static_cast<std::size_t>(i)))(0);
    if (fVerboseLevel > 1) {
      Zqcout << gamma << "\t\t" << photons << "\t" << std::endl;
    }
    if (fVerboseLevel > 0) {
      numberE << gamma << "\t\t" << photons << std::endl;
    }
  }
}

void ZqVXTRenergyLoss::WriteZmuProduct(const char* fileName, const char* title,
                                       double (ZqVXTRenergyLoss::*zmu)(double, double, double)
                                           const) const {
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  out.setf(std::ios::scientific, std::ios::floatfield);
  if (fVerboseLevel > 0) {
    Zqcout << "energy, keV"
           << "\t" << title << std::endl;
  }
  for (int i = 0; i < 100; ++i) {
    const double energy = 0.001 * (i + 1); // 1 keV to 100 keV
    const double z = (this->*zmu)(energy, 10000.0, 1.0e-8);
    if (fVerboseLevel > 1) {
      Zqcout << energy / 0.001 << "\t" << z << "\t";
    }
    if (fVerboseLevel > 0) {
      out << energy / 0.001 << "\t\t" << z << std::endl;
    }
  }
}

void ZqVXTRenergyLoss::GetPlateZmuProduct() const {
  WriteZmuProduct("plateZmu.dat", "Zmu for plate", &ZqVXTRenergyLoss::GetPlateZmuProduct);
}

void ZqVXTRenergyLoss::GetGasZmuProduct() const {
  WriteZmuProduct("gasZmu.dat", "Zmu for gas", &ZqVXTRenergyLoss::GetGasZmuProduct);
}
