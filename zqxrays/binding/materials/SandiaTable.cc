#include "zqxrays/binding/materials/SandiaTable.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <xraylib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
constexpr double kNodesPerDecade = 8.0;   // starting grid, refined where the fit needs it
constexpr double kTolerance = 2.0e-5;     // accepted relative fit error at the test points
constexpr double kJumpSearchWidth = 0.01; // log-width below which a failing fit means an edge
constexpr double kMinJump = 1.0e-9;       // log-step that counts as a discontinuity
constexpr double kMinWidth = 1.0e-12;     // relative width below which an interval is kept as is
constexpr int kIndexBits = 6;             // 2^6 index bins per factor 2 in energy

std::uint64_t IndexKey(double energy) {
  std::uint64_t bits;
  std::memcpy(&bits, &energy, sizeof bits);
  return bits >> (52 - kIndexBits);
}

double EnergyOfKey(std::uint64_t key) {
  const std::uint64_t bits = key << (52 - kIndexBits);
  double energy;
  std::memcpy(&energy, &bits, sizeof energy);
  return energy;
}

// The material's linear photo-absorption coefficient (1/mm) from xraylib's
// cross sections per mass, weighted by mass fraction and density.
class ZqAbsorption {
public:
  explicit ZqAbsorption(const ZqMaterial& material) {
    for (std::size_t i = 0; i < material.GetNumberOfElements(); ++i) {
      fZ.push_back(material.GetElement(i)->GetZasInt());
      fWeight.push_back(material.GetFractionVector()[i] * material.GetDensity() * CLHEP::cm2 /
                        CLHEP::g);
    }
  }
  double operator()(double energy) const {
    double mu = 0.0;
    for (std::size_t i = 0; i < fZ.size(); ++i) {
      mu += fWeight[i] * CS_Photo(fZ[i], energy / CLHEP::keV, nullptr);
    }
    return mu;
  }

private:
  std::vector<int> fZ;
  std::vector<double> fWeight;
};

// The two adjacent powers E^-k, E^-(k+1) through (e1, y1) and (e2, y2):
// y E^k = a_k + a_(k+1) / E is linear in 1/E, so between positive node values
// the fit stays positive.
ZqSandiaTable::Coefficients FitPair(int k, double e1, double y1, double e2, double y2) {
  const double u1 = y1 * std::pow(e1, k);
  const double u2 = y2 * std::pow(e2, k);
  const double slope = (u1 - u2) / (1.0 / e1 - 1.0 / e2);
  ZqSandiaTable::Coefficients c{};
  c[k] = slope;
  c[k - 1] = u1 - slope / e1;
  return c;
}

double Evaluate(const ZqSandiaTable::Coefficients& c, double energy) {
  const double x = 1.0 / energy;
  return x * (c[0] + x * (c[1] + x * (c[2] + x * c[3])));
}

class ZqSandiaFitter {
public:
  explicit ZqSandiaFitter(const ZqMaterial& material) : fMu(material) {}

  // Covers [e1, e2] with intervals, appended in increasing energy; y1 and y2
  // are the absorption just above e1 and just below e2.
  void Refine(double e1, double y1, double e2, double y2) {
    const auto [fit, error] = BestFit(e1, y1, e2, y2);
    const double logWidth = std::log(e2 / e1);
    if (error <= kTolerance || logWidth < kMinWidth) {
      Accept(e1, e2, fit);
      return;
    }
    if (logWidth < kJumpSearchWidth && SplitAtEdge(e1, y1, e2, y2)) {
      return;
    }
    const double middle = std::sqrt(e1 * e2);
    const double yMiddle = fMu(middle);
    Refine(e1, y1, middle, yMiddle);
    Refine(middle, yMiddle, e2, y2);
  }

  double Mu(double energy) const { return fMu(energy); }
  std::vector<double>& Nodes() { return fNodes; }
  std::vector<ZqSandiaTable::Coefficients>& Fits() { return fFits; }

private:
  // The pair of powers that best reproduces the absorption at three points
  // inside the interval, with its largest relative error there.
  std::pair<ZqSandiaTable::Coefficients, double> BestFit(double e1, double y1, double e2,
                                                         double y2) const {
    double exact[3];
    double test[3];
    for (int j = 0; j < 3; ++j) {
      test[j] = e1 * std::pow(e2 / e1, 0.25 * (j + 1));
      exact[j] = fMu(test[j]);
    }
    std::pair<ZqSandiaTable::Coefficients, double> best{{}, HUGE_VAL};
    for (int k = 1; k <= 3; ++k) {
      const auto fit = FitPair(k, e1, y1, e2, y2);
      double error = 0.0;
      for (int j = 0; j < 3; ++j) {
        error = std::max(error, std::abs(Evaluate(fit, test[j]) / exact[j] - 1.0));
      }
      if (error < best.second) {
        best = {fit, error};
      }
    }
    return best;
  }

  // Looks for a discontinuity (an absorption edge as tabulated) inside the
  // interval by bisection towards the larger change; if one is found, the two
  // sides are refined separately with the values just below and just above it.
  bool SplitAtEdge(double e1, double y1, double e2, double y2) {
    double lo = e1, hi = e2;
    double fLo = std::log(y1), fHi = std::log(y2);
    double yLo = y1, yHi = y2;
    for (;;) {
      const double middle = 0.5 * (lo + hi);
      if (!(middle > lo && middle < hi)) {
        break;
      }
      const double y = fMu(middle);
      const double f = std::log(y);
      if (std::abs(f - fLo) > std::abs(fHi - f)) {
        hi = middle, fHi = f, yHi = y;
      } else {
        lo = middle, fLo = f, yLo = y;
      }
    }
    if (std::abs(fHi - fLo) < kMinJump) {
      return false;
    }
    // hi is the edge: the absorption there is the value above it.
    if (hi / e1 - 1.0 < kMinWidth) {
      Refine(e1, yHi, e2, y2);
    } else if (e2 / lo - 1.0 < kMinWidth) {
      Refine(e1, y1, e2, yLo);
    } else {
      Refine(e1, y1, hi, yLo);
      Refine(hi, yHi, e2, y2);
    }
    return true;
  }

  void Accept(double e1, double e2, const ZqSandiaTable::Coefficients& fit) {
    if (fNodes.empty()) {
      fNodes.push_back(e1);
    }
    fNodes.push_back(e2);
    fFits.push_back(fit);
  }

  ZqAbsorption fMu;
  std::vector<double> fNodes;
  std::vector<ZqSandiaTable::Coefficients> fFits;
};

// Beyond an end of the table: the single power E^-k that joins the end
// interval's fit at the edge, k from that fit's mean slope (photo-absorption
// falls roughly like E^-3), kept within the four terms.
ZqSandiaTable::Coefficients PowerTail(const ZqSandiaTable::Coefficients& end, double e1, double e2,
                                      double edge) {
  const double slope = std::log(Evaluate(end, e2) / Evaluate(end, e1)) / std::log(e2 / e1);
  const int k = static_cast<int>(std::clamp(std::lround(-slope), 1L, 4L));
  ZqSandiaTable::Coefficients c{};
  c[k - 1] = Evaluate(end, edge) * std::pow(edge, k);
  return c;
}
} // namespace

ZqSandiaTable::ZqSandiaTable(const ZqMaterial& material) {
  ZqSandiaFitter fitter(material);
  const int steps =
      static_cast<int>(std::ceil(kNodesPerDecade * std::log10(kMaxEnergy / kMinEnergy)));
  double e1 = kMinEnergy;
  double y1 = fitter.Mu(e1);
  for (int i = 1; i <= steps; ++i) {
    const double e2 =
        i == steps ? kMaxEnergy : kMinEnergy * std::pow(kMaxEnergy / kMinEnergy, double(i) / steps);
    const double y2 = fitter.Mu(e2);
    fitter.Refine(e1, y1, e2, y2);
    e1 = e2, y1 = y2;
  }
  fNodeEnergy = std::move(fitter.Nodes());
  fCoefficients = std::move(fitter.Fits());

  const std::size_t n = fCoefficients.size();
  fLowTail = PowerTail(fCoefficients[0], fNodeEnergy[0], fNodeEnergy[1], kMinEnergy);
  fHighTail = PowerTail(fCoefficients[n - 1], fNodeEnergy[n - 1], fNodeEnergy[n], kMaxEnergy);

  fFirstKey = IndexKey(kMinEnergy);
  const std::uint64_t bins = IndexKey(kMaxEnergy) - fFirstKey + 1;
  for (std::uint64_t b = 0; b < bins; ++b) {
    const double low = std::max(kMinEnergy, EnergyOfKey(fFirstKey + b));
    const auto above = std::upper_bound(fNodeEnergy.begin(), fNodeEnergy.end(), low);
    const std::size_t i = static_cast<std::size_t>(above - fNodeEnergy.begin()) - 1;
    fFirstInterval.push_back(static_cast<std::uint32_t>(std::min(i, n - 1)));
  }
}

const double* ZqSandiaTable::GetSandiaCofForMaterial(double energy) const {
  if (!(energy >= kMinEnergy)) {
    return fLowTail.data();
  }
  if (energy >= kMaxEnergy) {
    return fHighTail.data();
  }
  std::size_t i = fFirstInterval[IndexKey(energy) - fFirstKey];
  while (energy >= fNodeEnergy[i + 1]) {
    ++i;
  }
  return fCoefficients[i].data();
}

double ZqSandiaTable::GetLinearAbsorption(double energy) const {
  const double* a = GetSandiaCofForMaterial(energy);
  const double x = 1.0 / energy;
  return x * (a[0] + x * (a[1] + x * (a[2] + x * a[3])));
}
