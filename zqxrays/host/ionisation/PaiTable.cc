#include "zqxrays/host/ionisation/PaiTable.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using ZqPhysicalConstants::kElectronMass;
using ZqPhysicalConstants::kFineStructure;
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kPi;

// int_1^r t^p dt, accurate for p near -1.
double PowerIntegral(double p, double logR) {
  const double x = p + 1.0;
  return std::abs(x * logR) < 1e-12 ? logR : std::expm1(x * logR) / x;
}

} // namespace

ZqPaiTable::ZqPaiTable(const ZqMaterial& material, double I) : fFunction(material, I) {
  const int n =
      static_cast<int>(std::lround(kNodesPerDecade * std::log10(kMaxBetaGamma / kMinBetaGamma)));
  const std::size_t size = fFunction.Size();
  for (std::size_t i = 0; i < size; ++i) {
    fEnergies.push_back(fFunction.Energy(i));
  }
  for (int k = 0; k <= n; ++k) {
    const double betaGamma = kMinBetaGamma * std::pow(10.0, k / kNodesPerDecade);
    fBetaGamma.push_back(betaGamma);
    Node node;
    node.value.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      node.value[i] = Differential(betaGamma, i);
    }
    node.slope.resize(size, std::numeric_limits<double>::quiet_NaN());
    node.count.assign(size, 0.0);
    node.energy.assign(size, 0.0);
    node.square.assign(size, 0.0);
    for (std::size_t i = 0; i + 1 < size; ++i) {
      const double a = fFunction.Energy(i);
      const double b = fFunction.Energy(i + 1);
      if (node.value[i] > 0.0 && node.value[i + 1] > 0.0 && b > a) {
        node.slope[i] = std::log(node.value[i + 1] / node.value[i]) / std::log(b / a);
      }
      const Moments piece = Piece(node, i, b);
      node.count[i + 1] = node.count[i] + piece.count;
      node.energy[i + 1] = node.energy[i] + piece.energy;
      node.square[i + 1] = node.square[i] + piece.square;
    }
    fNodes.push_back(std::move(node));
  }
}

double ZqPaiTable::Differential(double betaGamma, std::size_t i) const {
  const double beta2 = betaGamma * betaGamma / (1.0 + betaGamma * betaGamma);
  const double E = fFunction.Energy(i);
  const double mu = fFunction.Absorption(i);
  const double eps1 = fFunction.Epsilon1(i);
  const double eps2 = fFunction.Epsilon2(i);
  const double re = 1.0 - beta2 * eps1;
  const double im = beta2 * eps2;
  const double transverse = -0.5 * std::log(re * re + im * im);
  const double longitudinal = std::max(0.0, std::log(2.0 * kElectronMass * beta2 / E));
  const double free = fFunction.AbsorptionIntegral(i) / (E * E);
  const double cerenkov =
      (beta2 - eps1 / (eps1 * eps1 + eps2 * eps2)) * std::atan2(im, re) / kHbarc;
  const double value =
      kFineStructure / (kPi * beta2) * (mu / E * (transverse + longitudinal) + free + cerenkov);
  return std::max(value, 0.0);
}

ZqPaiTable::Moments ZqPaiTable::Piece(const Node& node, std::size_t i, double x) const {
  const double a = fFunction.Energy(i);
  Moments m;
  if (!(x > a)) {
    return m;
  }
  const double ya = node.value[i];
  if (i + 1 >= fFunction.Size()) {
    // Beyond the grid: free electrons, dN/dE = ya (a / E)^2.
    m.count = ya * a * (1.0 - a / x);
    m.energy = ya * a * a * std::log(x / a);
    m.square = ya * a * a * (x - a);
    return m;
  }
  const double s = node.slope[i];
  if (std::isnan(s)) {
    // Linear between the nodes: y = ya + d (E - a).
    const double b = fFunction.Energy(i + 1);
    const double d = (node.value[i + 1] - ya) / (b - a);
    const double c = ya - d * a;
    auto primitive = [&](double e, int n) {
      return c * std::pow(e, n + 1) / (n + 1) + d * std::pow(e, n + 2) / (n + 2);
    };
    m.count = primitive(x, 0) - primitive(a, 0);
    m.energy = primitive(x, 1) - primitive(a, 1);
    m.square = primitive(x, 2) - primitive(a, 2);
    return m;
  }
  const double logR = std::log(x / a);
  m.count = ya * a * PowerIntegral(s, logR);
  m.energy = ya * a * a * PowerIntegral(s + 1.0, logR);
  m.square = ya * a * a * a * PowerIntegral(s + 2.0, logR);
  return m;
}

ZqPaiTable::Moments ZqPaiTable::Cumulative(std::size_t nodeIndex, double E) const {
  const Node& node = fNodes[nodeIndex];
  if (!(E > fFunction.Energy(0))) {
    return {};
  }
  // The piece that holds E: the last node at or below it.
  const std::size_t i = static_cast<std::size_t>(
      std::upper_bound(fEnergies.begin(), fEnergies.end(), E) - fEnergies.begin() - 1);
  const Moments piece = Piece(node, i, E);
  return {node.count[i] + piece.count, node.energy[i] + piece.energy,
          node.square[i] + piece.square};
}

double ZqPaiTable::TransferAt(std::size_t nodeIndex, double count) const {
  const Node& node = fNodes[nodeIndex];
  const std::size_t last = fFunction.Size() - 1;
  if (!(count > 0.0)) {
    return fFunction.Energy(0);
  }
  if (count >= node.count[last]) {
    // Free electrons beyond the grid: count - N_top = y a (1 - a / E).
    const double a = fFunction.Energy(last);
    const double rest = 1.0 - (count - node.count[last]) / (node.value[last] * a);
    return rest > 0.0 ? a / rest : std::numeric_limits<double>::max();
  }
  const std::size_t i =
      std::upper_bound(node.count.begin(), node.count.end(), count) - node.count.begin() - 1;
  const double a = fFunction.Energy(i);
  const double b = fFunction.Energy(i + 1);
  const double rest = count - node.count[i];
  const double ya = node.value[i];
  const double s = node.slope[i];
  double E;
  if (std::isnan(s)) {
    // ya (E - a) + d (E - a)^2 / 2 = rest.
    const double d = (node.value[i + 1] - ya) / (b - a);
    const double root = std::sqrt(std::max(0.0, ya * ya + 2.0 * d * rest));
    E = a + (d != 0.0 ? (root - ya) / d : rest / ya);
  } else {
    // ya a PowerIntegral(s, ln(E/a)) = rest.
    const double x = s + 1.0;
    const double z = rest / (ya * a);
    E = std::abs(x) < 1e-12 ? a * std::exp(z) : a * std::exp(std::log1p(x * z) / x);
  }
  return std::clamp(E, a, b);
}

std::size_t ZqPaiTable::Locate(double betaGamma, double& weight) const {
  const double position =
      kNodesPerDecade * std::log10(std::max(betaGamma, kMinBetaGamma) / kMinBetaGamma);
  const double top = static_cast<double>(fBetaGamma.size() - 1);
  if (!(position < top)) {
    weight = 0.0;
    return fBetaGamma.size() - 1;
  }
  const double floor = std::floor(position);
  weight = position - floor;
  return static_cast<std::size_t>(floor);
}
