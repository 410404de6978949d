#include "zqxrays/transition/ForwardXrayTR.hh"

#include "zqxrays/binding/cache/CachedTableCheck.hh"
#include "zqxrays/binding/cache/TableCacheFile.hh"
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
#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/binding/support/Exception.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/transition/ForwardXrayTRIntegrals.hh"
#include "zqxrays/transition/ForwardXrayTRSampler.hh"
#include "zqxrays/transition/ForwardXrayTables.hh"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

namespace {
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kTwoPi;
constexpr const char* kOrigin = "ZqForwardXrayTR::ZqForwardXrayTR";
using Integrals = ZqForwardXrayTRIntegrals;

// The couple of the volume a step point lies in, or null outside the world.
const ZqMaterialCutsCouple* CoupleAt(const ZqStepPoint& point) {
  const ZqVTouchable* touchable = point.GetTouchable();
  const ZqVPhysicalVolume* volume = touchable ? touchable->GetVolume(0) : nullptr;
  return volume ? volume->GetLogicalVolume()->GetMaterialCutsCouple() : nullptr;
}
} // namespace

ZqForwardXrayTR::ZqForwardXrayTR(const ZqString& processName)
    : ZqTransitionRadiation(processName, fElectromagnetic),
      fProtonEnergyGrid(std::make_shared<ZqPhysicsLogVector>(
          fMinProtonTkin, fMaxProtonTkin, static_cast<std::size_t>(std::max(fTotBin, 0)))) {}

ZqForwardXrayTR::ZqForwardXrayTR(const ZqString& firstMaterialName,
                                 const ZqString& secondMaterialName, const ZqString& processName,
                                 ZqTableProgress progress)
    : ZqForwardXrayTR(processName) {
  SetTableProgress(std::move(progress));
  fFirstCoupleIndex =
      ZqProductionCutsTable::GetProductionCutsTable()->FindCoupleIndex(firstMaterialName);
  if (fFirstCoupleIndex < 0) {
    fFirstCoupleIndex = 0;
    ZqException(kOrigin, "ForwardXrayTR01", JustWarning,
                "Invalid first material name in ZqForwardXrayTR constructor!");
    return;
  }
  fSecondCoupleIndex =
      ZqProductionCutsTable::GetProductionCutsTable()->FindCoupleIndex(secondMaterialName);
  if (fSecondCoupleIndex < 0) {
    fSecondCoupleIndex = 0;
    ZqException(kOrigin, "ForwardXrayTR02", JustWarning,
                "Invalid second material name in ZqForwardXrayTR constructor!");
    return;
  }
  BuildXrayTRtables();
}

ZqForwardXrayTR::ZqForwardXrayTR(const ZqForwardXrayTR& master)
    : ZqTransitionRadiation(master), fTables(master.fTables),
      fProtonEnergyGrid(master.fProtonEnergyGrid), fTableMinEnergyTR(master.fTableMinEnergyTR),
      fTableMaxEnergyTR(master.fTableMaxEnergyTR), fTableMaxAngle2(master.fTableMaxAngle2),
      fGamma(master.fGamma), fFirstPlasmaEnergy2(master.fFirstPlasmaEnergy2),
      fSecondPlasmaEnergy2(master.fSecondPlasmaEnergy2) {}

ZqForwardXrayTR::~ZqForwardXrayTR() = default;

std::unique_ptr<ZqVProcess> ZqForwardXrayTR::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

const ZqPhysicsTable* ZqForwardXrayTR::GetEnergyIntegralTable() const {
  return fTables ? &fTables->GetEnergyIntegralTable() : nullptr;
}

const ZqPhysicsTable* ZqForwardXrayTR::GetAngleIntegralTable() const {
  return fTables ? &fTables->GetAngleIntegralTable() : nullptr;
}

double ZqForwardXrayTR::TableMaxAngle2(double gamma) {
  // Radiation is confined within about 100 / gamma; the clamps keep the
  // angular grid neither wider than fTheMaxAngle nor narrower than fTheMinAngle.
  double maxAngle2 = 10000.0 / (gamma * gamma);
  if (maxAngle2 > fTheMaxAngle) {
    maxAngle2 = fTheMaxAngle;
  } else if (maxAngle2 < fTheMinAngle) {
    maxAngle2 = fTheMinAngle;
  }
  return maxAngle2;
}

void ZqForwardXrayTR::BuildXrayTRtables() {
  fTables.reset(); // instances that share the old tables keep them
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
  // The settings of this build, kept with its tables.
  const int bins = fTotBin;
  const int nodeCount = fBinTR;
  const auto nodes = static_cast<std::size_t>(nodeCount);
  const std::shared_ptr<ZqPhysicsTable> angleTable =
      ZqMakeSharedPhysicsTable(2 * static_cast<std::size_t>(bins));
  const std::shared_ptr<ZqPhysicsTable> energyTable =
      ZqMakeSharedPhysicsTable(2 * static_cast<std::size_t>(bins));

  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  const auto isMedium = [this](int index) {
    return index == fFirstCoupleIndex || index == fSecondCoupleIndex;
  };
  const int coupleCount = static_cast<int>(couples->GetTableSize());
  const ZqTableProgress& progress = GetTableProgress();
  const int steps = 2 * bins; // both crossings of the two media
  int done = 0;
  if (progress) {
    progress(done, steps);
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
      for (int k = 0; k < bins; ++k) {
        auto* energies = new ZqPhysicsLogVector(fTableMinEnergyTR, fTableMaxEnergyTR, nodes);
        fGamma = 1.0 + fProtonEnergyGrid->Energy(static_cast<std::size_t>(k)) / kProtonMass;
        fTableMaxAngle2 = TableMaxAngle2(fGamma);
        auto* angles = new ZqPhysicsLinearVector(0.0, fTableMaxAngle2, nodes);
        // The angle counts depend on the media only through the smaller squared
        // plasma energy and the difference (EnergyInterval), so those of the
        // opposite crossing, built before, are the same numbers.
        const ZqPhysicsVector* mirror = i > j && static_cast<std::size_t>(k) < angleTable->size()
                                            ? (*angleTable)[static_cast<std::size_t>(k)]
                                            : nullptr;
        energies->PutValue(nodes - 1, 0.0);
        angles->PutValue(nodes - 1, 0.0);
        double energySum = 0.0;
        double angleSum = 0.0;
        for (int m = nodeCount - 2; m >= 0; --m) {
          const auto node = static_cast<std::size_t>(m);
          energySum += fCofTR * EnergySum(energies->Energy(node), energies->Energy(node + 1));
          energies->PutValue(node, energySum);
          if (mirror == nullptr) {
            angleSum += fCofTR * AngleSum(angles->Energy(node), angles->Energy(node + 1));
          }
          angles->PutValue(node, mirror != nullptr ? (*mirror)[node] : angleSum);
        }
        const auto entry = static_cast<std::size_t>(i < j ? k : bins + k);
        energyTable->insertAt(entry, energies);
        angleTable->insertAt(entry, angles);
        if (progress) {
          progress(++done, steps);
        }
      }
    }
  }
  fTables = std::make_shared<const ZqForwardXrayTables>(energyTable, angleTable, fProtonEnergyGrid,
                                                        bins, nodeCount, TableKey());
  if (progress && done < steps) {
    progress(steps, steps); // a pair of media that was not there to tabulate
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
  return Integrals::AngleAntiderivative(
      energy, Integrals::AngleTerm(fFirstPlasmaEnergy2, energy, inverseGamma2),
      Integrals::AngleTerm(fSecondPlasmaEnergy2, energy, inverseGamma2), theta2);
}

double ZqForwardXrayTR::AngleInterval(double energy, double theta2Low, double theta2High) const {
  return Integrals::AngleCount(energy, 1.0 / (fGamma * fGamma), fFirstPlasmaEnergy2,
                               fSecondPlasmaEnergy2, theta2Low, theta2High);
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
  return Integrals::EnergyCount(1.0 / (fGamma * fGamma), fFirstPlasmaEnergy2, fSecondPlasmaEnergy2,
                                energy1, energy2, theta2);
}

double ZqForwardXrayTR::EnergySum(double energy1, double energy2) const {
  const double inverseGamma2 = 1.0 / (fGamma * fGamma);
  const double s1 = fFirstPlasmaEnergy2;
  const double s2 = fSecondPlasmaEnergy2;
  const double maxAngle2 = fTableMaxAngle2;
  return SimpsonRuleBatch(
      [=](const double* energies, double* counts, std::size_t count) {
        Integrals::AngleCountsFromZero(energies, inverseGamma2, s1, s2, maxAngle2, counts, count);
      },
      energy1, energy2, fSympsonNumber);
}

// Over theta2 the photon count rises from 0 to a peak near 1/gamma^2 (plus the
// media's s/E^2) and falls off beyond; at large Lorentz factors the peak is far
// narrower than a node interval of the angle grid. The rule therefore runs in
// u = ln((theta2 + 1/gamma^2) / (theta2Low + 1/gamma^2)), in which every scale
// of the density from 1/gamma^2 upward is resolved alike.
double ZqForwardXrayTR::AngleSum(double theta2Low, double theta2High) const {
  const double inverseGamma2 = 1.0 / (fGamma * fGamma);
  const double s1 = fFirstPlasmaEnergy2;
  const double s2 = fSecondPlasmaEnergy2;
  const double minEnergy = fTableMinEnergyTR;
  const double maxEnergy = fTableMaxEnergyTR;
  const double base = theta2Low + inverseGamma2;
  const auto values = [=](const double* u, double* counts, std::size_t count) {
    std::vector<double> theta2(count);
    std::vector<double> jacobian(count); // d theta2 / du
    for (std::size_t i = 0; i < count; ++i) {
      const double grown = std::expm1(u[i]);
      theta2[i] = theta2Low + base * grown;
      jacobian[i] = base * (1.0 + grown);
    }
    Integrals::EnergyCounts(inverseGamma2, s1, s2, minEnergy, maxEnergy, theta2.data(), counts,
                            count);
    for (std::size_t i = 0; i < count; ++i) {
      counts[i] *= jacobian[i];
    }
  };
  return SimpsonRuleBatch(values, 0.0, std::log1p((theta2High - theta2Low) / base), fSympsonNumber);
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
  if (!ZqFiniteGuard::Admits("ZqForwardXrayTR", fReportsOnce, track, &step)) {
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
  const int bins = fTables ? fTables->Bins() : fTotBin;
  const int iBin = fTables ? fTables->FindBin(protonTkin)
                           : ZqForwardXrayTables::FindBin(*fProtonEnergyGrid, fTotBin, protonTkin);
  if (iBin == 0) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  const int t = (iFrom <= iTo ? 0 : bins) + iBin - 1;
  const bool interpolate = iBin < bins;
  if (!fTables || !fTables->HasEntries(t, interpolate)) {
    if (fReportsOnce.First("ForwardXrayTR04")) {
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
    const ZqPhysicsLogVector& grid = fTables->GetProtonEnergyGrid();
    const double lower = grid.Energy(static_cast<std::size_t>(iBin - 1));
    const double upper = grid.Energy(static_cast<std::size_t>(iBin));
    w1 = (upper - protonTkin) / (upper - lower);
    w2 = (protonTkin - lower) / (upper - lower);
  }
  const ZqForwardXrayTRSampler sampler(*fTables, t, interpolate, w1, w2);
  CLHEP::HepRandomEngine& engine = ZqThreadEngine();

  // The two tables estimate the same photon number; take their average.
  const double mean = 0.5 * charge * charge * (sampler.EnergyTotal() + sampler.AngleTotal());
  const int photons = ZqPoissonDeviate(engine, mean);
  if (photons == 0) {
    return ZqTransitionRadiation::PostStepDoIt(track, step);
  }
  fParticleChange.SetNumberOfSecondaries(photons);
  const CLHEP::Hep3Vector& direction = particle->GetMomentumDirection();
  double remaining = kineticEnergy;
  for (int n = 0; n < photons; ++n) {
    const double energy = sampler.Energy(engine);
    remaining -= energy;
    fParticleChange.ProposeEnergy(remaining);
    const double theta = std::sqrt(sampler.Theta2(engine));
    const double phi = kTwoPi * ZqFlatRandom(engine);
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
  const int bins = fTables ? fTables->Bins() : fTotBin;
  const auto refuse = [&]() {
    std::ostringstream text;
    text << "No table entry for the crossing from couple " << iFrom << " into couple " << iTo
         << " in Lorentz-factor bin " << iTkin << " (" << couples->GetTableSize()
         << " couples); no photons.";
    ZqException("ZqForwardXrayTR::GetEnergyTR", "ForwardXrayTR05", JustWarning, text.str());
    return 0.0;
  };
  if (from == nullptr || to == nullptr || iTkin < 0 || iTkin > bins) {
    return refuse();
  }
  if (iFrom == iTo || !StatesRadiate(from->GetMaterial(), to->GetMaterial()) || iTkin == 0) {
    return 0.0;
  }
  const int pairs = static_cast<int>(couples->GetTableSize()) - 1;
  const int t = iFrom <= iTo ? ((pairs * iFrom + iTo - 1) * bins + iTkin - 1)
                             : ((pairs * iFrom + iTo) * bins + iTkin - 1);
  const bool interpolate = iTkin < bins;
  if (!fTables || !fTables->HasEntries(t, interpolate)) {
    return refuse();
  }
  const ZqForwardXrayTRSampler sampler(*fTables, t, interpolate, interpolate ? 0.5 : 1.0,
                                       interpolate ? 0.5 : 0.0);
  CLHEP::HepRandomEngine& engine = ZqThreadEngine();
  const int photons = ZqPoissonDeviate(engine, sampler.EnergyTotal());
  if (photons <= 0) {
    return 0.0;
  }
  if (interpolate) {
    Zqcout << "It is still OK in GetEnergyTR(int,int,int)" << std::endl;
  }
  double sum = 0.0;
  for (int n = 0; n < photons; ++n) {
    sum += sampler.Energy(engine);
  }
  return sum;
}

double ZqForwardXrayTR::GetThetaTR(int, int, int) const {
  return 0.0;
}

// ---------------------------------------------------------------------------
// Tables kept between runs

namespace {
constexpr int kTableRevision = 1; // changes with the tables' arithmetic
}

void ZqForwardXrayTR::AddTableInputs(ZqTableKey& key) const {
  key.Add("ZqForwardXrayTR").Add(ZQXRAYS_LIBRARY_VERSION).Add(kTableRevision);
  key.Add(fSympsonNumber).Add(fTheMinEnergyTR).Add(fTheMaxEnergyTR).Add(fTheMaxAngle);
  key.Add(fTheMinAngle).Add(fBinTR).Add(fMinProtonTkin).Add(fMaxProtonTkin).Add(fTotBin);
  key.Add(fPlasmaCof).Add(fCofTR);
  const std::size_t grid = fProtonEnergyGrid->GetVectorLength();
  key.Add(static_cast<long long>(grid));
  for (std::size_t i = 0; i < grid; ++i) {
    key.Add(fProtonEnergyGrid->Energy(i));
  }
  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  for (const int index : {std::min(fFirstCoupleIndex, fSecondCoupleIndex),
                          std::max(fFirstCoupleIndex, fSecondCoupleIndex)}) {
    key.Add(index);
    if (index >= 0 && static_cast<std::size_t>(index) < couples->GetTableSize()) {
      key.Add(*couples->GetMaterialCutsCouple(static_cast<std::size_t>(index))->GetMaterial());
    }
  }
}

ZqTableKey::Digest ZqForwardXrayTR::TableKey() const {
  ZqTableKey key;
  AddTableInputs(key);
  return key.GetDigest();
}

std::string ZqForwardXrayTR::GetTableCachePath(const ZqString& directory) const {
  return ZqTableCacheFile::PathFor(directory, "forward-xtr", TableKey());
}

bool ZqForwardXrayTR::AreSoundTables(const ZqPhysicsTable& energies,
                                     const ZqPhysicsTable& angles) const {
  if (fTotBin < 1 || fBinTR < 2 || energies.size() != 2 * static_cast<std::size_t>(fTotBin) ||
      angles.size() != energies.size()) {
    return false;
  }
  // The grids of a build: energies of a log grid of the limits, squared angles
  // of a linear grid up to each Lorentz-factor bin's limit.
  const auto nodes = static_cast<std::size_t>(fBinTR);
  const ZqPhysicsLogVector energyGrid(std::max(fTheMinEnergyTR, 0.0),
                                      std::max(fTheMaxEnergyTR, 0.0), nodes);
  for (std::size_t entry = 0; entry < energies.size(); ++entry) {
    const std::size_t k = entry % static_cast<std::size_t>(fTotBin);
    const double gamma = 1.0 + fProtonEnergyGrid->Energy(k) / kProtonMass;
    const ZqPhysicsLinearVector angleGrid(0.0, TableMaxAngle2(gamma), nodes);
    const ZqPhysicsVector* e = energies[entry];
    const ZqPhysicsVector* a = angles[entry];
    if (e == nullptr || a == nullptr || !ZqCachedTableCheck::HasAbscissae(*e, energyGrid) ||
        !ZqCachedTableCheck::HasAbscissae(*a, angleGrid) ||
        !ZqCachedTableCheck::IsCumulative(*e, nodes) ||
        !ZqCachedTableCheck::IsCumulative(*a, nodes)) {
      return false;
    }
  }
  return true;
}

bool ZqForwardXrayTR::StorePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                        bool) {
  if (!fTables || fTables->Key() != TableKey() ||
      !AreSoundTables(fTables->GetEnergyIntegralTable(), fTables->GetAngleIntegralTable())) {
    return false;
  }
  std::string why;
  if (!ZqTableCacheFile::Write(
          ZqTableCacheFile::PathFor(directory, "forward-xtr", fTables->Key()), fTables->Key(),
          {&fTables->GetEnergyIntegralTable(), &fTables->GetAngleIntegralTable()}, why)) {
    ZqException("ZqForwardXrayTR::StorePhysicsTable", "ForwardXrayTR05", JustWarning,
                "Forward X-ray TR tables not kept: " + why);
    return false;
  }
  return true;
}

bool ZqForwardXrayTR::RetrievePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                           bool) {
  const ZqTableKey::Digest key = TableKey();
  const std::string path = ZqTableCacheFile::PathFor(directory, "forward-xtr", key);
  std::vector<ZqOwnedTable> tables;
  std::string why;
  bool valid = ZqTableCacheFile::Read(path, key, tables, why);
  if (!valid && why.empty()) {
    return false; // no file: a plain miss
  }
  if (valid && (tables.size() != 2 || tables[0] == nullptr || tables[1] == nullptr ||
                !AreSoundTables(*tables[0], *tables[1]))) {
    valid = false;
    why = path + " does not hold tables that a build for these media gives";
  }
  if (!valid) {
    ZqException("ZqForwardXrayTR::RetrievePhysicsTable", "ForwardXrayTR06", JustWarning,
                "Forward X-ray TR tables rebuilt: " + why);
    return false;
  }
  // Instances that share the old tables keep them.
  fTables = std::make_shared<const ZqForwardXrayTables>(
      ZqForwardXrayTables::Table(std::move(tables[0])),
      ZqForwardXrayTables::Table(std::move(tables[1])), fProtonEnergyGrid, fTotBin, fBinTR, key);
  return true;
}
