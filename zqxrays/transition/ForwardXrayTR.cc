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
#include "zqxrays/binding/tables/TableCacheFile.hh"
#include "zqxrays/binding/tables/TableKey.hh"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <typeinfo>
#include <utility>

namespace {
using ZqPhysicalConstants::kProtonMass;
using ZqPhysicalConstants::kTwoPi;
constexpr const char* kOrigin = "ZqForwardXrayTR::ZqForwardXrayTR";

// s / E^2 + 1/gamma^2: the term of a medium of squared plasma energy s in the
// density at photon energy E.
double AngleTerm(double s, double energy, double inverseGamma2) {
  return s / (energy * energy) + inverseGamma2;
}

// The antiderivative over theta2 of the density at photon energy E, from the
// two media's terms a1 and a2 (AngleTerm).
double AngleAntiderivative(double energy, double a1, double a2, double theta2) {
  if (a1 == a2) {
    return 0.0; // equal media: the density vanishes, any constant is its antiderivative
  }
  const double logTerm = std::log((theta2 + a2) / (theta2 + a1));
  return (a2 / (theta2 + a2) + a1 / (theta2 + a1) + (a1 + a2) * logTerm / (a1 - a2)) / energy;
}

// The density integrated over theta2 in [theta2Low, theta2High] at photon
// energy E, as the difference of its antiderivative.
double AngleCount(double energy, double inverseGamma2, double s1, double s2, double theta2Low,
                  double theta2High) {
  const double a1 = AngleTerm(s1, energy, inverseGamma2);
  const double a2 = AngleTerm(s2, energy, inverseGamma2);
  return AngleAntiderivative(energy, a1, a2, theta2High) -
         AngleAntiderivative(energy, a1, a2, theta2Low);
}

// AngleCount from theta2 = 0, where a / (0 + a) is exactly 1: the same numbers
// with two divisions fewer.
double AngleCountFromZero(double energy, double inverseGamma2, double s1, double s2,
                          double theta2High) {
  const double a1 = AngleTerm(s1, energy, inverseGamma2);
  const double a2 = AngleTerm(s2, energy, inverseGamma2);
  if (a1 == a2) {
    return 0.0;
  }
  const double atZero = (1.0 + 1.0 + (a1 + a2) * std::log(a2 / a1) / (a1 - a2)) / energy;
  return AngleAntiderivative(energy, a1, a2, theta2High) - atZero;
}

// The series part of PairIntegral for y <= 1/4: (ln(1 + y) - y + y^2/2) / y^3
// = 1/3 - y/4 + y^2/5 - ..., to 28 terms (the next below 1e-17 relative).
double LogRemainder(double y) {
  double sum = 0.0;
  for (int n = 30; n >= 3; --n) {
    sum = 1.0 / n - y * sum;
  }
  return sum;
}

// PairIntegral for t1 <= beta / 10: with u = t / beta and q = beta / alpha the
// integrand is u (1 + q u)^-2 (1 + u)^-2 = sum_n (-1)^n c_n u^(n+1), c_n =
// sum_(m <= n) sum_(i <= m) (i + 1) q^i, integrated term by term, the
// differences u1^p - u0^p built up without cancellation.
double PairIntegralNearZero(double t0, double t1, double beta, double delta) {
  const double alpha = beta + delta;
  const double q = beta / alpha;
  const double u0 = t0 / beta;
  const double u1 = t1 / beta;
  const double du = (t1 - t0) / beta;
  double power = (u1 + u0) * du; // u1^(n+2) - u0^(n+2)
  double u0Power = u0;           // u0^(n+1)
  double inner = 0.0;            // sum_(i <= n) (i + 1) q^i
  double qPower = 1.0;           // q^n
  double c = 0.0;
  double sum = 0.0;
  double sign = 1.0;
  for (int n = 0; n < 60; ++n) {
    inner += (n + 1) * qPower;
    qPower *= q;
    c += inner;
    const double term = sign * c * power / (n + 2);
    sum += term;
    if (std::fabs(term) <= 1e-17 * std::fabs(sum)) {
      break;
    }
    u0Power *= u0;
    power = u1 * power + u0Power * du;
    sign = -sign;
  }
  const double share = delta / alpha;
  return share * share * sum;
}

// (alpha - beta)^2 times the integral of t / ((t + alpha)^2 (t + beta)^2) over
// [t0, t1] (0 <= t0 <= t1), for beta >= 0 and alpha = beta + delta, delta >= 0.
// Both photon counts of one interface have this form: over theta2 at a fixed
// energy, and over the squared energy at a fixed theta2.
//
// The antiderivative's closed form, (alpha + beta) / delta ln((t + beta) /
// (t + alpha)) + alpha / (t + alpha) + beta / (t + beta), loses every digit to
// cancellation when the parameters are close together, or far from the
// interval on either side. With r = delta / (t + beta) and k = beta / delta the
// integral is that of r (1 - k r) / (1 + r)^2 over [r1, r0], that is
//   (1 + 2k) ln(1 + y) - (1 + k) y / (1 + r0) - k d,
// with d = r0 - r1 = delta (t1 - t0) / ((t0 + beta)(t1 + beta)), m = 1 + r1 and
// y = d / m, each found without cancellation. This form serves for y > 1/4;
// below, the terms of first and second order in y are summed by hand,
//   r1 t1 / ((t1 + beta) m) y + (1 - (delta + 2 beta) / (t1 + beta)) / (2m) y^2,
// and the rest, (1 + 2k) (ln(1 + y) - y + y^2/2) - (1 + k) y^3 / ((1 + y) m),
// from the series of the logarithm. Far below beta the integrand is expanded in
// t / beta instead. Relative error below 1e-13 (5e-14 at worst in a sweep over
// 20 decades of each argument against 300-digit arithmetic).
double PairIntegral(double t0, double t1, double beta, double delta) {
  if (delta == 0.0 || t0 == t1) {
    return 0.0;
  }
  const double sign = t1 < t0 ? -1.0 : 1.0; // swapped bounds: the integral's negative
  if (t1 < t0) {
    std::swap(t0, t1);
  }
  if (t1 <= 0.1 * beta) {
    return sign * PairIntegralNearZero(t0, t1, beta, delta);
  }
  const double inverse0 = 1.0 / (t0 + beta);
  const double inverse1 = 1.0 / (t1 + beta);
  const double r0 = delta * inverse0;
  const double r1 = delta * inverse1;
  const double d = r0 * (t1 - t0) * inverse1;
  const double k = beta / delta;
  const double m = 1.0 + r1;
  const double y = d / m;
  if (y > 0.25) {
    // Above y = 3/4 ln(1 + y) loses at most a unit in the last place to the
    // rounding of 1 + y, and costs half as much as log1p.
    const double logarithm = y > 0.75 ? std::log(1.0 + y) : std::log1p(y);
    return sign * ((1.0 + 2.0 * k) * logarithm - (1.0 + k) * y / (1.0 + r0) - k * d);
  }
  const double first = r1 * (t1 * inverse1) / m;
  const double second = (1.0 - (delta + 2.0 * beta) * inverse1) / (2.0 * m);
  const double y3 = y * y * y;
  return sign * (first * y + second * y * y + (1.0 + 2.0 * k) * y3 * LogRemainder(y) -
                 (1.0 + k) * y3 / ((1.0 + y) * m));
}

// The density integrated over photon energies in [energy1, energy2] at theta2:
// in E^2 it is theta2 / (2 w^2) times the pair integral with parameters s_i / w,
// w = 1/gamma^2 + theta2.
double EnergyCount(double inverseGamma2, double s1, double s2, double energy1, double energy2,
                   double theta2) {
  const double inverseW = 1.0 / (inverseGamma2 + theta2);
  return 0.5 * theta2 * inverseW * inverseW *
         PairIntegral(energy1 * energy1, energy2 * energy2, std::min(s1, s2) * inverseW,
                      std::fabs(s1 - s2) * inverseW);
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
      fProtonEnergyGrid(std::make_shared<ZqPhysicsLogVector>(
          fMinProtonTkin, fMaxProtonTkin, static_cast<std::size_t>(std::max(fTotBin, 0)))) {}

ZqForwardXrayTR::ZqForwardXrayTR(const ZqString& firstMaterialName,
                                 const ZqString& secondMaterialName, const ZqString& processName,
                                 ZqTableProgress progress)
    : ZqForwardXrayTR(processName) {
  fTableProgress = std::move(progress);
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
    : ZqTransitionRadiation(master), fAngleIntegralTable(master.fAngleIntegralTable),
      fEnergyIntegralTable(master.fEnergyIntegralTable),
      fProtonEnergyGrid(master.fProtonEnergyGrid), fTableMinEnergyTR(master.fTableMinEnergyTR),
      fTableMaxEnergyTR(master.fTableMaxEnergyTR), fTableMaxAngle2(master.fTableMaxAngle2),
      fGamma(master.fGamma), fFirstPlasmaEnergy2(master.fFirstPlasmaEnergy2),
      fSecondPlasmaEnergy2(master.fSecondPlasmaEnergy2),
      fMissingTablesReport(master.fMissingTablesReport), fFiniteGuard(master.fFiniteGuard) {}

ZqForwardXrayTR::~ZqForwardXrayTR() = default;

std::unique_ptr<ZqVProcess> ZqForwardXrayTR::CloneForWorker() const {
  if (typeid(*this) != typeid(ZqForwardXrayTR)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqForwardXrayTR(*this));
}

void ZqForwardXrayTR::ReleaseTables() {
  // Instances that share the old tables keep them.
  fAngleIntegralTable.reset();
  fEnergyIntegralTable.reset();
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
  fAngleIntegralTable = ZqMakeSharedPhysicsTable(2 * static_cast<std::size_t>(fTotBin));
  fEnergyIntegralTable = ZqMakeSharedPhysicsTable(2 * static_cast<std::size_t>(fTotBin));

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
        // The angle counts depend on the media only through the smaller squared
        // plasma energy and the difference (EnergyInterval), so those of the
        // opposite crossing, built before, are the same numbers.
        const ZqPhysicsVector* mirror =
            i > j && static_cast<std::size_t>(k) < fAngleIntegralTable->size()
                ? (*fAngleIntegralTable)[static_cast<std::size_t>(k)]
                : nullptr;
        energies->PutValue(nodes - 1, 0.0);
        angles->PutValue(nodes - 1, 0.0);
        double energySum = 0.0;
        double angleSum = 0.0;
        for (int m = fBinTR - 2; m >= 0; --m) {
          const auto node = static_cast<std::size_t>(m);
          energySum += fCofTR * EnergySum(energies->Energy(node), energies->Energy(node + 1));
          energies->PutValue(node, energySum);
          if (mirror == nullptr) {
            angleSum += fCofTR * AngleSum(angles->Energy(node), angles->Energy(node + 1));
          }
          angles->PutValue(node, mirror != nullptr ? (*mirror)[node] : angleSum);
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
  return AngleAntiderivative(energy, AngleTerm(fFirstPlasmaEnergy2, energy, inverseGamma2),
                             AngleTerm(fSecondPlasmaEnergy2, energy, inverseGamma2), theta2);
}

double ZqForwardXrayTR::AngleInterval(double energy, double theta2Low, double theta2High) const {
  return AngleCount(energy, 1.0 / (fGamma * fGamma), fFirstPlasmaEnergy2, fSecondPlasmaEnergy2,
                    theta2Low, theta2High);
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
  return EnergyCount(1.0 / (fGamma * fGamma), fFirstPlasmaEnergy2, fSecondPlasmaEnergy2, energy1,
                     energy2, theta2);
}

double ZqForwardXrayTR::EnergySum(double energy1, double energy2) const {
  const double inverseGamma2 = 1.0 / (fGamma * fGamma);
  const double s1 = fFirstPlasmaEnergy2;
  const double s2 = fSecondPlasmaEnergy2;
  const double maxAngle2 = fTableMaxAngle2;
  return SimpsonRule(
      [=](double energy) { return AngleCountFromZero(energy, inverseGamma2, s1, s2, maxAngle2); },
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
  const auto integrand = [=](double u) {
    const double grown = std::expm1(u);
    const double theta2 = theta2Low + base * grown;
    const double jacobian = base * (1.0 + grown); // d theta2 / du
    return EnergyCount(inverseGamma2, s1, s2, minEnergy, maxEnergy, theta2) * jacobian;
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
    for (const ZqPhysicsTable* table : {fEnergyIntegralTable.get(), fAngleIntegralTable.get()}) {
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
    if (fMissingTablesReport.First()) {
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
  const Slice energies = slice(fEnergyIntegralTable.get());
  const Slice angles = slice(fAngleIntegralTable.get());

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

std::string ZqForwardXrayTR::GetTableCachePath(const ZqString& directory) const {
  ZqTableKey key;
  AddTableInputs(key);
  return ZqTableCacheFile::PathFor(directory, "forward-xtr", key);
}

bool ZqForwardXrayTR::StorePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                        bool) {
  if (fEnergyIntegralTable == nullptr || fAngleIntegralTable == nullptr) {
    return false;
  }
  ZqTableKey key;
  AddTableInputs(key);
  std::string why;
  if (!ZqTableCacheFile::Write(ZqTableCacheFile::PathFor(directory, "forward-xtr", key), key,
                               {fEnergyIntegralTable.get(), fAngleIntegralTable.get()}, why)) {
    ZqException("ZqForwardXrayTR::StorePhysicsTable", "ForwardXrayTR05", JustWarning,
                "Forward X-ray TR tables not kept: " + why);
    return false;
  }
  return true;
}

bool ZqForwardXrayTR::RetrievePhysicsTable(const ZqParticleDefinition*, const ZqString& directory,
                                           bool) {
  ZqTableKey key;
  AddTableInputs(key);
  const std::string path = ZqTableCacheFile::PathFor(directory, "forward-xtr", key);
  if (!std::filesystem::exists(path)) {
    return false;
  }
  std::string why;
  std::vector<ZqOwnedTable> tables = ZqTableCacheFile::Read(path, key, why);
  const auto entries = 2 * static_cast<std::size_t>(std::max(fTotBin, 0));
  const auto nodes = static_cast<std::size_t>(std::max(fBinTR, 0)) + 1;
  if (tables.size() != 2 || !ZqTableCacheFile::HasShape(tables[0].get(), entries, nodes) ||
      !ZqTableCacheFile::HasShape(tables[1].get(), entries, nodes)) {
    if (why.empty()) {
      why = path + " does not hold the tables of this process";
    }
    ZqException("ZqForwardXrayTR::RetrievePhysicsTable", "ForwardXrayTR06", JustWarning,
                "Forward X-ray TR tables rebuilt: " + why);
    return false;
  }
  // Instances that share the old tables keep them.
  fEnergyIntegralTable = std::move(tables[0]);
  fAngleIntegralTable = std::move(tables[1]);
  return true;
}
