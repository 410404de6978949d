#include "zqxrays/host/ionisation/DielectricFunction.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/SandiaTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kPi;

// First ionisation energies of the free atoms, Z = 1 to 98, in eV (NIST Atomic
// Spectra Database, ground-state ionisation energies).
constexpr double kFirstIonisation[98] = {
    13.598, 24.587, 5.392,  9.323,  8.298,  11.260, 14.534, 13.618, 17.423, 21.565, // H - Ne
    5.139,  7.646,  5.986,  8.152,  10.487, 10.360, 12.968, 15.760, 4.341,  6.113,  // Na - Ca
    6.561,  6.828,  6.746,  6.767,  7.434,  7.902,  7.881,  7.640,  7.726,  9.394,  // Sc - Zn
    5.999,  7.899,  9.789,  9.752,  11.814, 14.000, 4.177,  5.695,  6.217,  6.634,  // Ga - Zr
    6.759,  7.092,  7.119,  7.361,  7.459,  8.337,  7.576,  8.994,  5.786,  7.344,  // Nb - Sn
    8.608,  9.010,  10.451, 12.130, 3.894,  5.212,  5.577,  5.539,  5.473,  5.525,  // Sb - Nd
    5.582,  5.644,  5.670,  6.150,  5.864,  5.939,  6.022,  6.108,  6.184,  6.254,  // Pm - Yb
    5.426,  6.825,  7.550,  7.864,  7.834,  8.438,  8.967,  8.959,  9.226,  10.438, // Lu - Hg
    6.108,  7.417,  7.286,  8.414,  9.318,  10.749, 4.073,  5.278,  5.380,  6.307,  // Tl - Th
    5.890,  6.194,  6.266,  6.026,  5.974,  5.991,  6.198,  6.282};                 // Pa - Cf

constexpr double kLowNodesPerDecade = 100.0; // from the threshold to the data's end
constexpr double kHighNodesPerDecade = 20.0; // above, where mu is a smooth power law
constexpr double kTopEnergy = 1.0e5;         // MeV: the grid's end
constexpr double kEdgeSide = 1.0e-7;         // relative distance of the nodes beside an edge
constexpr double kEdgeJump = 1.0e-3;         // relative jump of mu that counts as an edge
constexpr double kMaxExponent = 12.0;        // bound of |q|

// Log-spaced nodes from `low` (included) to `high` (excluded).
void AddNodes(std::vector<double>& nodes, double low, double high, double perDecade) {
  const int n = std::max(1, static_cast<int>(std::ceil(perDecade * std::log10(high / low))));
  for (int i = 0; i < n; ++i) {
    nodes.push_back(low * std::pow(high / low, static_cast<double>(i) / n));
  }
}

// The integrals int mu dE and int mu ln E dE of linear pieces over the nodes
// [first, last].
void Moments(const std::vector<double>& e, const std::vector<double>& mu, std::size_t first,
             std::size_t last, double& zeroth, double& logarithmic) {
  zeroth = logarithmic = 0.0;
  for (std::size_t k = first; k < last; ++k) {
    const double a = e[k];
    const double b = e[k + 1];
    const double width = b - a;
    if (width <= 0.0) {
      continue;
    }
    // mu = mu_a + s (E - a): int mu ln E dE over [a, b] in closed form.
    const double s = (mu[k + 1] - mu[k]) / width;
    const double c = mu[k] - s * a; // mu = c + s E
    auto primitive = [&](double x) {
      const double lx = std::log(x);
      return c * x * (lx - 1.0) + s * x * x * (0.5 * lx - 0.25);
    };
    zeroth += 0.5 * (mu[k] + mu[k + 1]) * width;
    logarithmic += primitive(b) - primitive(a);
  }
}

} // namespace

double ZqDielectricFunction::IonisationThreshold(const ZqMaterial& material) {
  double threshold = 0.0;
  for (std::size_t i = 0; i < material.GetNumberOfElements(); ++i) {
    const int Z = material.GetElement(i)->GetZasInt();
    const double energy = kFirstIonisation[std::clamp(Z, 1, 98) - 1] * 1.0e-6;
    threshold = i == 0 ? energy : std::min(threshold, energy);
  }
  return threshold;
}

ZqDielectricFunction::ZqDielectricFunction(const ZqMaterial& material, double I) {
  const ZqSandiaTable* sandia = material.GetSandiaTable();
  const double electrons = material.GetElectronDensity();
  if (sandia == nullptr || !(electrons > 0.0) || !(I > 0.0)) {
    throw std::invalid_argument("no photo-absorption data");
  }
  const double threshold = IonisationThreshold(material);
  // Nodes: log-spaced, with a node on either side of every absorption edge
  // of the fit and of the join at 100 eV.
  std::vector<double> nodes;
  AddNodes(nodes, threshold, kJoinEnergy, kLowNodesPerDecade);
  const std::size_t join = nodes.size();
  nodes.push_back(kJoinEnergy * (1.0 - kEdgeSide));
  std::vector<double> above;
  AddNodes(above, kJoinEnergy, ZqSandiaTable::kMaxEnergy, kLowNodesPerDecade);
  AddNodes(above, ZqSandiaTable::kMaxEnergy, kTopEnergy, kHighNodesPerDecade);
  above.push_back(kTopEnergy);
  for (std::size_t i = 1; i + 1 < sandia->GetNumberOfIntervals(); ++i) {
    const double edge = sandia->GetIntervalEnergy(i);
    const double below = sandia->GetLinearAbsorption(edge * (1.0 - kEdgeSide));
    const double over = sandia->GetLinearAbsorption(edge * (1.0 + kEdgeSide));
    if (std::abs(over - below) > kEdgeJump * below) {
      above.push_back(edge * (1.0 - kEdgeSide));
      above.push_back(edge * (1.0 + kEdgeSide));
    }
  }
  std::sort(above.begin(), above.end());
  above.erase(std::unique(above.begin(), above.end()), above.end());
  above.front() = kJoinEnergy * (1.0 + kEdgeSide);
  nodes.insert(nodes.end(), above.begin(), above.end());
  fEnergy = nodes;
  fAbsorption.assign(nodes.size(), 0.0);
  for (std::size_t i = join + 1; i < nodes.size(); ++i) {
    fAbsorption[i] = sandia->GetLinearAbsorption(nodes[i]);
  }

  // The two sum rules fix the power law below the join.
  const double strength =
      2.0 * kPi * kPi * ZqPhysicalConstants::kElectronRadius * kHbarc * electrons;
  double highZeroth = 0.0;
  double highLog = 0.0;
  Moments(fEnergy, fAbsorption, join + 1, nodes.size() - 1, highZeroth, highLog);
  const double lowZeroth = strength - highZeroth;
  if (!(lowZeroth > 0.0)) {
    throw std::invalid_argument("photo-absorption above 100 eV exceeds the sum rule");
  }
  const double targetLog = (strength * std::log(I) - highLog) / lowZeroth;
  auto lowMoments = [&](double q, double& zeroth, double& logarithmic) {
    for (std::size_t i = 0; i <= join; ++i) {
      fAbsorption[i] = std::pow(fEnergy[i] / kJoinEnergy, -q);
    }
    Moments(fEnergy, fAbsorption, 0, join, zeroth, logarithmic);
  };
  // The mean logarithm of the power law falls as q grows: bisection.
  double low = -kMaxExponent;
  double high = kMaxExponent;
  for (int it = 0; it < 200; ++it) {
    const double q = 0.5 * (low + high);
    double zeroth = 0.0;
    double logarithmic = 0.0;
    lowMoments(q, zeroth, logarithmic);
    (logarithmic / zeroth > targetLog ? low : high) = q;
  }
  fLowExponent = 0.5 * (low + high);
  double zeroth = 0.0;
  double logarithmic = 0.0;
  lowMoments(fLowExponent, zeroth, logarithmic);
  const double scale = lowZeroth / zeroth;
  for (std::size_t i = 0; i <= join; ++i) {
    fAbsorption[i] *= scale;
  }
  fLogIError = (scale * logarithmic + highLog) / strength - std::log(I);
  Finish();
}

ZqDielectricFunction::ZqDielectricFunction(std::vector<double> energies,
                                           std::vector<double> absorption)
    : fEnergy(std::move(energies)), fAbsorption(std::move(absorption)) {
  if (fEnergy.size() < 2 || fEnergy.size() != fAbsorption.size()) {
    throw std::invalid_argument("a dielectric function needs two nodes or more");
  }
  Finish();
}

void ZqDielectricFunction::Finish() {
  fEpsilon1 = KramersKronig(fEnergy, fAbsorption);
  fEpsilon2.resize(fEnergy.size());
  fAbsorptionIntegral.assign(fEnergy.size(), 0.0);
  for (std::size_t i = 0; i < fEnergy.size(); ++i) {
    fEpsilon2[i] = kHbarc * fAbsorption[i] / fEnergy[i];
    if (i > 0) {
      fAbsorptionIntegral[i] =
          fAbsorptionIntegral[i - 1] +
          0.5 * (fAbsorption[i - 1] + fAbsorption[i]) * (fEnergy[i] - fEnergy[i - 1]);
    }
  }
}

std::vector<double> ZqDielectricFunction::KramersKronig(const std::vector<double>& e,
                                                        const std::vector<double>& mu) {
  // On [a, b] with mu = c + s E', int (c + s E') / (E'^2 - E^2) dE' has the
  // primitive (c / 2E) ln|(E' - E) / (E' + E)| + (s / 2) ln|E'^2 - E^2|. Where a
  // node is E itself, the terms ln|E' - E| of its two intervals have the same
  // coefficient mu(E) / 2E and cancel (the principal value): both are dropped.
  const std::size_t n = e.size();
  std::vector<double> epsilon1(n, 1.0);
  for (std::size_t j = 0; j < n; ++j) {
    const double E = e[j];
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const double a = e[k];
      const double b = e[k + 1];
      if (!(b > a)) {
        continue;
      }
      const double s = (mu[k + 1] - mu[k]) / (b - a);
      const double c = mu[k] - s * a;
      const double near = (c / E + s) * 0.5; // coefficient of ln|E' - E|
      const double far = (s - c / E) * 0.5;  // of ln(E' + E)
      double nearLog;
      if (k + 1 == j) {
        nearLog = -std::log(E - a);
      } else if (k == j) {
        nearLog = std::log(b - E);
      } else {
        nearLog = std::log(std::abs((b - E) / (a - E)));
      }
      sum += near * nearLog + far * std::log((b + E) / (a + E));
    }
    epsilon1[j] = 1.0 + 2.0 * kHbarc / kPi * sum;
  }
  return epsilon1;
}
