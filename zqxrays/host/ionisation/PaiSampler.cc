#include "zqxrays/host/ionisation/PaiSampler.hh"

#include "zqxrays/binding/numerics/EngineBits.hh"
#include "zqxrays/host/ionisation/PaiTable.hh"

#include <CLHEP/Random/RandomEngine.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

long long PoissonCount(double mean, CLHEP::HepRandomEngine& engine) {
  if (!(mean > 0.0)) {
    return 0;
  }
  ZqEngineBits bits(engine);
  return std::poisson_distribution<long long>(mean)(bits);
}

} // namespace

double ZqPaiSampler::MeanLoss(double betaGamma, double cut, double tmax, bool spinZero) const {
  double weight = 0.0;
  const std::size_t node = fTable.Locate(betaGamma, weight);
  const double beta2 = betaGamma * betaGamma / (1.0 + betaGamma * betaGamma);
  auto at = [&](std::size_t k) {
    const ZqPaiTable::Moments m = fTable.Cumulative(k, std::min(cut, tmax));
    return m.energy - (spinZero ? beta2 / tmax * m.square : 0.0);
  };
  return weight > 0.0 ? (1.0 - weight) * at(node) + weight * at(node + 1) : at(node);
}

ZqPaiSampler::Loss ZqPaiSampler::operator()(const Step& step,
                                            CLHEP::HepRandomEngine& engine) const {
  double weight = 0.0;
  std::size_t node = fTable.Locate(step.betaGamma, weight);
  if (engine.flat() < weight) {
    ++node;
  }
  Loss loss;
  const double top = std::min(step.cut, step.tmax);
  const double scale = step.length * step.chargeSquared; // per-mm counts to this step's
  if (!(scale > 0.0) || !(top > fTable.GetThreshold())) {
    return loss;
  }
  const double beta2 = step.betaGamma * step.betaGamma / (1.0 + step.betaGamma * step.betaGamma);
  const double thinning = step.spinZero ? beta2 / step.tmax : 0.0;
  const ZqPaiTable::Moments all = fTable.Cumulative(node, top);
  double soft = 0.0; // per-mm count below which the collisions are summed as a Gaussian
  if (all.count * scale > kMaxSampled) {
    soft = all.count - kHardCollisions / scale;
    const double edge = fTable.TransferAt(node, soft);
    const ZqPaiTable::Moments below = fTable.Cumulative(node, edge);
    soft = below.count;
    const double mean = scale * (below.energy - thinning * below.square);
    const double sigma = std::sqrt(scale * below.square);
    ZqEngineBits bits(engine);
    loss.energy = std::max(0.0, std::normal_distribution<double>(mean, sigma)(bits));
    loss.collisions = PoissonCount(scale * below.count, engine);
  }
  const long long hard = PoissonCount(scale * (all.count - soft), engine);
  for (long long i = 0; i < hard; ++i) {
    const double E = fTable.TransferAt(node, soft + engine.flat() * (all.count - soft));
    if (thinning > 0.0 && engine.flat() >= 1.0 - thinning * E) {
      continue;
    }
    loss.energy += E;
    ++loss.collisions;
  }
  return loss;
}
