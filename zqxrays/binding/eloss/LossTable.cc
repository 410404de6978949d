#include "zqxrays/binding/eloss/LossTable.hh"

#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/numerics/Integrator.hh"

#include <cmath>

namespace {

using RangeIntegrator =
    ZqIntegrator<const ZqStoppingPower, double (ZqStoppingPower::*)(double) const>;

constexpr std::size_t kBins = 9 * ZqLossTable::kBinsPerDecade; // 1 keV to 1 TeV

} // namespace

ZqLossTable::ZqLossTable(const ZqStoppingPower& stoppingPower)
    : fDEDX(kMinEnergy, kMaxEnergy, kBins), fCollisionDEDX(kMinEnergy, kMaxEnergy, kBins),
      fRange(kMinEnergy, kMaxEnergy, kBins), fCollisionEnergy(kMinEnergy, kMaxEnergy, kBins) {
  const std::size_t nodes = fDEDX.GetVectorLength();
  for (std::size_t i = 0; i < nodes; ++i) {
    fDEDX.PutValue(i, stoppingPower.DEDX(fDEDX.Energy(i)));
    fCollisionDEDX.PutValue(i, stoppingPower.CollisionDEDX(fDEDX.Energy(i)));
  }
  fLowSlope = -std::log(fDEDX[1] / fDEDX[0]) / std::log(fDEDX.Energy(1) / fDEDX.Energy(0));
  fRangeExponent = 1.0 + fLowSlope;

  const RangeIntegrator integrator;
  double range = fDEDX.Energy(0) / (fRangeExponent * fDEDX[0]);
  fRange.PutValue(0, range);
  for (std::size_t i = 1; i < nodes; ++i) {
    range += integrator.Legendre10(stoppingPower, &ZqStoppingPower::InverseDEDX,
                                   fDEDX.Energy(i - 1), fDEDX.Energy(i));
    fRange.PutValue(i, range);
  }

  double collision = fDEDX.Energy(0) * fCollisionDEDX[0] / fDEDX[0];
  fCollisionEnergy.PutValue(0, collision);
  for (std::size_t i = 1; i < nodes; ++i) {
    collision += integrator.Legendre10(stoppingPower, &ZqStoppingPower::CollisionShare,
                                       fDEDX.Energy(i - 1), fDEDX.Energy(i));
    fCollisionEnergy.PutValue(i, collision);
  }
}

double ZqLossTable::GetDEDX(double kineticEnergy) const {
  return StoppingPower(fDEDX, kineticEnergy);
}

double ZqLossTable::GetCollisionDEDX(double kineticEnergy) const {
  return StoppingPower(fCollisionDEDX, kineticEnergy);
}

double ZqLossTable::StoppingPower(const ZqPhysicsLogVector& dedx, double kineticEnergy) const {
  if (!(kineticEnergy > 0.0)) {
    return 0.0;
  }
  if (kineticEnergy < kMinEnergy) {
    return dedx[0] * std::pow(kineticEnergy / kMinEnergy, -fLowSlope);
  }
  if (kineticEnergy > kMaxEnergy) {
    return dedx[dedx.GetVectorLength() - 1];
  }
  return dedx.Value(kineticEnergy);
}

double ZqLossTable::GetCollisionEnergy(double kineticEnergy) const {
  if (!(kineticEnergy > 0.0)) {
    return 0.0;
  }
  if (kineticEnergy < kMinEnergy) {
    return kineticEnergy * fCollisionDEDX[0] / fDEDX[0];
  }
  const std::size_t last = fCollisionEnergy.GetVectorLength() - 1;
  if (kineticEnergy > kMaxEnergy) {
    return fCollisionEnergy[last] +
           (kineticEnergy - kMaxEnergy) * fCollisionDEDX[last] / fDEDX[last];
  }
  return fCollisionEnergy.Value(kineticEnergy);
}

double ZqLossTable::GetRange(double kineticEnergy) const {
  if (!(kineticEnergy > 0.0)) {
    return 0.0;
  }
  if (kineticEnergy < kMinEnergy) {
    // With p = 1 the exponent is 2, so half of kMinEnergy has a quarter of fRange[0].
    return fRange[0] * std::pow(kineticEnergy / kMinEnergy, fRangeExponent);
  }
  const std::size_t last = fRange.GetVectorLength() - 1;
  if (kineticEnergy > kMaxEnergy) {
    return fRange[last] + (kineticEnergy - kMaxEnergy) / fDEDX[last];
  }
  return fRange.Value(kineticEnergy);
}

double ZqLossTable::GetEnergy(double range) const {
  if (!(range > 0.0)) {
    return 0.0;
  }
  if (range < fRange[0]) {
    return kMinEnergy * std::pow(range / fRange[0], 1.0 / fRangeExponent);
  }
  const std::size_t last = fRange.GetVectorLength() - 1;
  if (range >= fRange[last]) {
    // Inverts GetRange's linear extension above kMaxEnergy.
    return kMaxEnergy + (range - fRange[last]) * fDEDX[last];
  }
  // The bin [lo, lo + 1] whose ranges enclose the given one; the range rises with energy.
  std::size_t lo = 0;
  std::size_t hi = last;
  // Keeps fRange[lo] <= range < fRange[hi], which the two early returns establish.
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    (fRange[mid] <= range ? lo : hi) = mid;
  }
  const double e1 = fRange.Energy(lo);
  const double e2 = fRange.Energy(hi);
  return e1 + (e2 - e1) * (range - fRange[lo]) / (fRange[hi] - fRange[lo]);
}
