#include "zqxrays/transition/ForwardXrayTR.hh"

#include "zqxrays/binding/geometry/GeometryTolerance.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Exception.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kTwoPi;
constexpr const char* kOrigin = "ZqForwardXrayTR::ZqForwardXrayTR";

// Index of the first couple whose material has exactly this name, or -1.
int FindCoupleIndex(const ZqString& materialName) {
  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  for (std::size_t i = 0; i < couples->GetTableSize(); ++i) {
    const ZqMaterialCutsCouple* couple = couples->GetMaterialCutsCouple(i);
    if (couple->GetMaterial()->GetName() == materialName) {
      return couple->GetIndex();
    }
  }
  return -1;
}

// The couple of the volume a step point lies in, or null outside the world.
const ZqMaterialCutsCouple* CoupleAt(const ZqStepPoint& point) {
  const ZqVTouchable* touchable = point.GetTouchable();
  const ZqVPhysicalVolume* volume = touchable ? touchable->GetVolume(0) : nullptr;
  return volume ? volume->GetLogicalVolume()->GetMaterialCutsCouple() : nullptr;
}
} // namespace

ZqForwardXrayTR::ZqForwardXrayTR(const ZqString& processName)
    : ZqTransitionRadiation(processName, fElectromagnetic),
      fProtonEnergyGrid(new ZqPhysicsLogVector(fMinProtonTkin, fMaxProtonTkin,
                                               static_cast<std::size_t>(std::max(fTotBin, 0)))) {}

ZqForwardXrayTR::ZqForwardXrayTR(const ZqString& firstMaterialName,
                                 const ZqString& secondMaterialName, const ZqString& processName,
                                 ZqTableProgress progress)
    : ZqForwardXrayTR(processName) {
  fTableProgress = std::move(progress);
  fFirstCoupleIndex = FindCoupleIndex(firstMaterialName);
  if (fFirstCoupleIndex < 0) {
    fFirstCoupleIndex = 0;
    ZqException(kOrigin, "ForwardXrayTR01", JustWarning,
                "Invalid first material name in ZqForwardXrayTR constructor!");
    return;
  }
  fSecondCoupleIndex = FindCoupleIndex(secondMaterialName);
  if (fSecondCoupleIndex < 0) {
    fSecondCoupleIndex = 0;
    ZqException(kOrigin, "ForwardXrayTR02", JustWarning,
                "Invalid second material name in ZqForwardXrayTR constructor!");
    return;
  }
  BuildXrayTRtables();
}

ZqForwardXrayTR::~ZqForwardXrayTR() {
  ReleaseTables();
  delete fProtonEnergyGrid;
}

void ZqForwardXrayTR::ReleaseTables() {
  const auto release = [](ZqPhysicsTable*& table) {
    if (table != nullptr) {
      table->clearAndDestroy();
      delete table;
      table = nullptr;
    }
  };
  release(fAngleIntegralTable);
  release(fEnergyIntegralTable);
}

void ZqForwardXrayTR::BuildXrayTRtables() {
  ReleaseTables();
  fTableMinEnergyTR = std::max(fTheMinEnergyTR, 0.0);
  fTableMaxEnergyTR = std::max(fTheMaxEnergyTR, 0.0);
  // A log grid of photon energies needs 0 < min < max, the cumulative sums at
  // least two nodes, and every Lorentz-factor bin a node of the proton grid.
  if (!(fTableMinEnergyTR > 0.0 && fTableMaxEnergyTR > fTableMinEnergyTR) || fBinTR < 2 ||
      fTotBin < 1 || fSympsonNumber < 1 ||
      fProtonEnergyGrid->GetVectorLength() < static_cast<std::size_t>(fTotBin)) {
    std::ostringstream text;
    text << "Unusable table settings (photon energies " << fTheMinEnergyTR << " to "
         << fTheMaxEnergyTR << " MeV, " << fBinTR << " nodes, " << fTotBin
         << " Lorentz-factor bins on a grid of " << fProtonEnergyGrid->GetVectorLength()
         << " nodes, " << fSympsonNumber << " Simpson intervals); no tables, no emission.";
    ZqException("ZqForwardXrayTR::BuildXrayTRtables", "ForwardXrayTR03", JustWarning, text.str());
    return;
  }
  const auto nodes = static_cast<std::size_t>(fBinTR);
  fAngleIntegralTable = new ZqPhysicsTable(2 * static_cast<std::size_t>(fTotBin));
  fEnergyIntegralTable = new ZqPhysicsTable(2 * static_cast<std::size_t>(fTotBin));

  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  const auto isMedium = [this](int index) {
    return index == fFirstCoupleIndex || index == fSecondCoupleIndex;
  };
  const int coupleCount = static_cast<int>(couples->GetTableSize());
  const int steps = 2 * fTotBin; // both crossings of the two media
  int done = 0;
  if (fTableProgress) {
    fTableProgress(done, steps);
  }
  for (int i = 0; i < coupleCount; ++i) {
    for (int j = 0; j < coupleCount; ++j) {
      if (!isMedium(i) || !isMedium(j) || i == j) {
        continue;
      }
      const auto electronDensity = [couples](int index) {
        return couples->GetMaterialCutsCouple(static_cast<std::size_t>(index))
            ->GetMaterial()
            ->GetElectronDensity();
      };
      fFirstPlasmaEnergy2 = fPlasmaCof * electronDensity(i);
      fSecondPlasmaEnergy2 = fPlasmaCof * electronDensity(j);
      for (int k = 0; k < fTotBin; ++k) {
        auto* energies = new ZqPhysicsLogVector(fTableMinEnergyTR, fTableMaxEnergyTR, nodes);
        fGamma = 1.0 + fProtonEnergyGrid->Energy(static_cast<std::size_t>(k)) / kProtonMass;
        // Radiation is confined within about 100 / gamma; the clamps keep the
        // angular grid neither wider than 1e-3 nor narrower than 5e-6 rad^2.
        fTableMaxAngle2 = 10000.0 / (fGamma * fGamma);
        if (fTableMaxAngle2 > fTheMaxAngle) {
          fTableMaxAngle2 = fTheMaxAngle;
        } else if (fTableMaxAngle2 < fTheMinAngle) {
          fTableMaxAngle2 = fTheMinAngle;
        }
        auto* angles = new ZqPhysicsLinearVector(0.0, fTableMaxAngle2, nodes);
        energies->PutValue(nodes - 1, 0.0);
        angles->PutValue(nodes - 1, 0.0);
        double energySum = 0.0;
        double angleSum = 0.0;
        for (int m = fBinTR - 2; m >= 0; --m) {
          const auto node = static_cast<std::size_t>(m);
          energySum += fCofTR * EnergySum(energies->Energy(node), energies->Energy(node + 1));
          angleSum += fCofTR * AngleSum(angles->Energy(node), angles->Energy(node + 1));
          energies->PutValue(node, energySum);
          angles->PutValue(node, angleSum);
        }
        const auto entry = static_cast<std::size_t>(i < j ? k : fTotBin + k);
        fEnergyIntegralTable->insertAt(entry, energies);
        fAngleIntegralTable->insertAt(entry, angles);
        if (fTableProgress) {
          fTableProgress(++done, steps);
        }
      }
    }
  }
  if (fTableProgress && done < steps) {
    fTableProgress(steps, steps); // a pair of media that was not there to tabulate
  }
}

double ZqForwardXrayTR::SpectralAngleTRdensity(double energy, double theta2) const {
  const double inverseGamma2 = 1.0 / (fGamma * fGamma);
  const double energy2 = energy * energy;
  const double first = 1.0 / (inverseGamma2 + fFirstPlasmaEnergy2 / energy2 + theta2);
  const double second = 1.0 / (inverseGamma2 + fSecondPlasmaEnergy2 / energy2 + theta2);
  return (theta2 / energy) * (first - second) * (first - second);
}

double ZqForwardXrayTR::SpectralDensity(double energy, double theta2) const {
  const double inverseGamma2 = 1.0 / (fGamma * fGamma);
  const double a1 = fFirstPlasmaEnergy2 / (energy * energy) + inverseGamma2;
  const double a2 = fSecondPlasmaEnergy2 / (energy * energy) + inverseGamma2;
  if (a1 == a2) {
    return 0.0; // equal media: the density vanishes, any constant is its antiderivative
  }
  const double logTerm = std::log((theta2 + a2) / (theta2 + a1));
  return (a2 / (theta2 + a2) + a1 / (theta2 + a1) + (a1 + a2) * logTerm / (a1 - a2)) / energy;
}

double ZqForwardXrayTR::AngleInterval(double energy, double theta2Low, double theta2High) const {
  return SpectralDensity(energy, theta2High) - SpectralDensity(energy, theta2Low);
}

double ZqForwardXrayTR::AngleDensity(double energy, double theta2) const {
  const double s1 = fFirstPlasmaEnergy2;
  const double s2 = fSecondPlasmaEnergy2;
  if (s1 == s2) {
    return 0.0; // equal media: the density vanishes, any constant is its antiderivative
  }
  const double x = 1.0 / (energy * energy);
  const double w = 1.0 / (fGamma * fGamma) + theta2;
  const double a = w / s1;
  const double b = w / s2;
  const double logA = std::log(x / (a + x));
  const double logB = std::log(x / (b + x));
  const double firstSquare = (0.5 / ((a + x) * a) + 0.5 * logA / (a * a)) / (s1 * s1);
  const double cross = (logB / b - logA / a) / ((a - b) * s1 * s2);
  const double secondSquare = (0.5 / ((b + x) * b) + 0.5 * logB / (b * b)) / (s2 * s2);
  return -theta2 * (firstSquare - cross + secondSquare);
}

double ZqForwardXrayTR::EnergyInterval(double energy1, double energy2, double theta2) const {
  return AngleDensity(energy2, theta2) - AngleDensity(energy1, theta2);
}

double ZqForwardXrayTR::EnergySum(double energy1, double energy2) const {
  return SimpsonRule([this](double energy) { return AngleInterval(energy, 0.0, fTableMaxAngle2); },
                     energy1, energy2, fSympsonNumber);
}

// Over theta2 the photon count rises from 0 to a peak near 1/gamma^2 (plus the
// media's s/E^2) and falls off beyond; at large Lorentz factors the peak is far
// narrower than a node interval of the angle grid. The rule therefore runs in
// u = ln((theta2 + 1/gamma^2) / (theta2Low + 1/gamma^2)), in which every scale
// of the density from 1/gamma^2 upward is resolved alike.
double ZqForwardXrayTR::AngleSum(double theta2Low, double theta2High) const {
  const double base = theta2Low + 1.0 / (fGamma * fGamma);
  const auto integrand = [&](double u) {
    const double theta2 = theta2Low + base * std::expm1(u);
    const double jacobian = base * std::exp(u); // d theta2 / du
    return EnergyInterval(fTableMinEnergyTR, fTableMaxEnergyTR, theta2) * jacobian;
  };
  return SimpsonRule(integrand, 0.0, std::log1p((theta2High - theta2Low) / base), fSympsonNumber);
}

double ZqForwardXrayTR::Slice::Value(int node) const {
  const auto j = static_cast<std::size_t>(node);
  return second ? w1 * (*first)[j] + w2 * (*second)[j] : w1 * (*first)[j];
}

double ZqForwardXrayTR::Slice::Abscissa(int node) const {
  const auto j = static_cast<std::size_t>(node);
  return second ? w1 * first->Energy(j) + w2 * second->Energy(j) : w1 * first->Energy(j);
}

bool ZqForwardXrayTR::HasEntries(int t, bool both) const {
  const int last = both ? t + 1 : t;
  if (fEnergyIntegralTable == nullptr || fAngleIntegralTable == nullptr || t < 0 ||
      static_cast<std::size_t>(last) >= fEnergyIntegralTable->size() ||
      static_cast<std::size_t>(last) >= fAngleIntegralTable->size()) {
    return false;
  }
  for (int entry = t; entry <= last; ++entry) {
    for (const ZqPhysicsTable* table : {fEnergyIntegralTable, fAngleIntegralTable}) {
      const ZqPhysicsVector* vector = (*table)[static_cast<std::size_t>(entry)];
      if (vector == nullptr || vector->GetVectorLength() < static_cast<std::size_t>(fBinTR)) {
        return false;
      }
    }
  }
  return true;
}

double ZqForwardXrayTR::Slice::Inverse(int lower, double position) const {
  const double above = Value(lower);
  const double below = Value(lower + 1);
  const double share = above > below ? (above - position) / (above - below) : 0.0;
  const double start = Abscissa(lower);
  return start + std::clamp(share, 0.0, 1.0) * (Abscissa(lower + 1) - start);
}

// Node j is the first one, from the bottom, whose photon count above it does
// not exceed the drawn share of the total; the photon lies between nodes j - 1
// and j, where the count falls through the drawn value.
double ZqForwardXrayTR::SampleEnergy(const Slice& energies) const {
  const double position = energies.Value(0) * ZqFlatRandom();
  int j = 0;
  while (j < fBinTR - 1 && energies.Value(j) > position) {
    ++j;
  }
  return energies.Inverse(std::max(j - 1, 0), position);
}

// Node j is the one below the first whose count falls below the drawn share of
// the total; the photon lies between nodes j and j + 1.
double ZqForwardXrayTR::SampleTheta2(const Slice& angles) const {
  const double position = angles.Value(0) * ZqFlatRandom();
  int j = 0;
  while (j < fBinTR - 1 && !(angles.Value(j) < position)) {
    ++j;
  }
  j = j < fBinTR - 1 ? std::max(j - 1, 0) : fBinTR - 2;
  return angles.Inverse(j, position);
}

bool ZqForwardXrayTR::StatesRadiate(const ZqMaterial* left, const ZqMaterial* entered) {
  const int s1 = left->GetState();
  const int s2 = entered->GetState();
  // Solid against liquid is too small a density contrast to count here.
  return s1 != s2 &&
         !((s1 == kStateSolid && s2 == kStateLiquid) || (s1 == kStateLiquid && s2 == kStateSolid));
}

ZqParticleChange* ZqForwardXrayTR::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  fParticleChange.Initialize(track);
  if (!fFiniteGuard.Admits(track, &step)) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  if (step.GetPostStepPoint()->GetStepStatus() != fGeomBoundary ||
      track.GetStepLength() <= 0.5 * ZqGeometryTolerance::GetInstance()->GetSurfaceTolerance()) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  const ZqMaterialCutsCouple* preCouple = CoupleAt(*step.GetPreStepPoint());
  const ZqMaterialCutsCouple* postCouple = CoupleAt(*step.GetPostStepPoint());
  if (preCouple == nullptr || postCouple == nullptr) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  const int iFrom = preCouple->GetIndex();
  const int iTo = postCouple->GetIndex();
  const auto isMedium = [this](int index) {
    return index == fFirstCoupleIndex || index == fSecondCoupleIndex;
  };
  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  const double charge = particle->GetDefinition()->GetPDGCharge();
  if (iFrom == iTo || (fFirstCoupleIndex >= 0 && !isMedium(iFrom) && !isMedium(iTo)) ||
      !StatesRadiate(preCouple->GetMaterial(), postCouple->GetMaterial()) || charge == 0.0) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }

  // Place the particle on the proton grid by its Lorentz factor.
  const double kineticEnergy = particle->GetKineticEnergy();
  const double protonTkin = kineticEnergy * kProtonMass / particle->GetDefinition()->GetPDGMass();
  const int gridBins = std::min(fTotBin, static_cast<int>(fProtonEnergyGrid->GetVectorLength()));
  int iBin = 0;
  while (iBin < gridBins &&
         fProtonEnergyGrid->Energy(static_cast<std::size_t>(iBin)) <= protonTkin) {
    ++iBin;
  }
  if (iBin == 0) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  const int t = (iFrom <= iTo ? 0 : fTotBin) + iBin - 1;
  const bool interpolate = iBin < fTotBin;
  if (!HasEntries(t, interpolate)) {
    if (!fMissingTablesReported) {
      fMissingTablesReported = true;
      ZqException("ZqForwardXrayTR::PostStepDoIt", "ForwardXrayTR04", JustWarning,
                  "No X-ray TR tables for this crossing (a material was not found, the "
                  "settings were unusable or the process was made without media); the "
                  "process emits nothing.");
    }
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  double w1 = 1.0;
  double w2 = 0.0;
  if (interpolate) {
    const double lower = fProtonEnergyGrid->Energy(static_cast<std::size_t>(iBin - 1));
    const double upper = fProtonEnergyGrid->Energy(static_cast<std::size_t>(iBin));
    w1 = (upper - protonTkin) / (upper - lower);
    w2 = (protonTkin - lower) / (upper - lower);
  }
  const auto slice = [&](const ZqPhysicsTable* table) {
    return Slice{(*table)[static_cast<std::size_t>(t)],
                 interpolate ? (*table)[static_cast<std::size_t>(t + 1)] : nullptr, w1, w2};
  };
  const Slice energies = slice(fEnergyIntegralTable);
  const Slice angles = slice(fAngleIntegralTable);

  // The two tables estimate the same photon number; take their average.
  const double mean = 0.5 * charge * charge * (energies.Value(0) + angles.Value(0));
  const int photons = ZqPoissonDeviate(mean);
  if (photons == 0) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  fParticleChange.SetNumberOfSecondaries(photons);
  const CLHEP::Hep3Vector& direction = particle->GetMomentumDirection();
  double remaining = kineticEnergy;
  for (int n = 0; n < photons; ++n) {
    const double energy = SampleEnergy(energies);
    remaining -= energy;
    fParticleChange.ProposeEnergy(remaining);
    const double theta = std::sqrt(SampleTheta2(angles));
    const double phi = kTwoPi * ZqFlatRandom();
    CLHEP::Hep3Vector photonDirection(std::sin(theta) * std::cos(phi),
                                      std::sin(theta) * std::sin(phi), std::cos(theta));
    photonDirection.rotateUz(direction);
    fParticleChange.AddSecondary(
        new ZqDynamicParticle(ZqGamma::Definition(), photonDirection, energy), false);
  }
  return &fParticleChange;
}

double ZqForwardXrayTR::GetEnergyTR(int iFrom, int iTo, int iTkin) const {
  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  const ZqMaterialCutsCouple* from =
      iFrom >= 0 ? couples->GetMaterialCutsCouple(static_cast<std::size_t>(iFrom)) : nullptr;
  const ZqMaterialCutsCouple* to =
      iTo >= 0 ? couples->GetMaterialCutsCouple(static_cast<std::size_t>(iTo)) : nullptr;
  const auto refuse = [&]() {
    std::ostringstream text;
    text << "No table entry for the crossing from couple " << iFrom << " into couple " << iTo
         << " in Lorentz-factor bin " << iTkin << " (" << couples->GetTableSize()
         << " couples); no photons.";
    ZqException("ZqForwardXrayTR::GetEnergyTR", "ForwardXrayTR05", JustWarning, text.str());
    return 0.0;
  };
  if (from == nullptr || to == nullptr || iTkin < 0 || iTkin > fTotBin) {
    return refuse();
  }
  if (iFrom == iTo || !StatesRadiate(from->GetMaterial(), to->GetMaterial()) || iTkin == 0) {
    return 0.0;
  }
  const int pairs = static_cast<int>(couples->GetTableSize()) - 1;
  const int t = iFrom <= iTo ? ((pairs * iFrom + iTo - 1) * fTotBin + iTkin - 1)
                             : ((pairs * iFrom + iTo) * fTotBin + iTkin - 1);
  const bool interpolate = iTkin < fTotBin;
  if (!HasEntries(t, interpolate)) {
    return refuse();
  }
  const Slice energies{(*fEnergyIntegralTable)[static_cast<std::size_t>(t)],
                       interpolate ? (*fEnergyIntegralTable)[static_cast<std::size_t>(t + 1)]
                                   : nullptr,
                       interpolate ? 0.5 : 1.0, interpolate ? 0.5 : 0.0};
  const int photons = ZqPoissonDeviate(energies.Value(0));
  if (photons <= 0) {
    return 0.0;
  }
  if (interpolate) {
    Zqcout << "It is still OK in GetEnergyTR(int,int,int)" << std::endl;
  }
  double sum = 0.0;
  for (int n = 0; n < photons; ++n) {
    sum += SampleEnergy(energies);
  }
  return sum;
}

double ZqForwardXrayTR::GetThetaTR(int, int, int) const {
  return 0.0;
}
