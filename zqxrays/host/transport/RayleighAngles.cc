#include "zqxrays/host/transport/RayleighAngles.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"

#include <xraylib.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kKeV = 1.0e-3;      // MeV
constexpr double kLowestX = 1.0e-4;  // 1/Angstrom: the first node after 0
constexpr int kNodesPerDecade = 170; // 1.4 % apart in x

// The momentum transfer of backscattering at a photon energy (MeV), 1/Angstrom.
double BackscatterTransfer(double energy) {
  return MomentTransf(energy / kKeV, ZqPhysicalConstants::kPi, nullptr);
}

} // namespace

ZqRayleighAngles::ZqRayleighAngles(int Z, double maxEnergy) {
  const double highest = BackscatterTransfer(maxEnergy);
  const int nodes =
      1 + static_cast<int>(std::ceil(kNodesPerDecade * std::log10(highest / kLowestX)));
  fS.push_back(0.0);
  for (int i = 0; i <= nodes; ++i) {
    const double x = kLowestX * std::pow(highest / kLowestX, static_cast<double>(i) / nodes);
    fS.push_back(x * x);
  }
  double integral = 0.0;
  for (std::size_t i = 0; i < fS.size(); ++i) {
    const double f = FF_Rayl(Z, std::sqrt(fS[i]), nullptr);
    fSquared.push_back(f * f);
    if (i > 0) {
      integral += 0.5 * (fSquared[i - 1] + fSquared[i]) * (fS[i] - fS[i - 1]);
    }
    fCumulative.push_back(integral);
  }
}

double ZqRayleighAngles::Cumulative(double s) const {
  if (!(s > 0.0)) {
    return 0.0;
  }
  if (s >= fS.back()) {
    return fCumulative.back();
  }
  const std::size_t i = std::upper_bound(fS.begin(), fS.end(), s) - fS.begin() - 1;
  const double t = s - fS[i];
  const double slope = (fSquared[i + 1] - fSquared[i]) / (fS[i + 1] - fS[i]);
  return fCumulative[i] + t * (fSquared[i] + 0.5 * slope * t);
}

double ZqRayleighAngles::InverseCumulative(double target) const {
  const std::size_t i = std::min<std::size_t>(
      std::upper_bound(fCumulative.begin(), fCumulative.end(), target) - fCumulative.begin() - 1,
      fS.size() - 2);
  // F^2 = a + b t over the bin, t = s - s_i: solve a t + b t^2 / 2 = r, in the
  // form that does not cancel for small b.
  const double a = fSquared[i];
  const double b = (fSquared[i + 1] - fSquared[i]) / (fS[i + 1] - fS[i]);
  const double r = std::max(0.0, target - fCumulative[i]);
  const double root = std::sqrt(std::max(0.0, a * a + 2.0 * b * r));
  const double t = a + root > 0.0 ? 2.0 * r / (a + root) : 0.0;
  return std::min(fS[i] + t, fS[i + 1]);
}

double ZqRayleighAngles::SampleCosine(double energy) const {
  const double transfer = BackscatterTransfer(energy);
  const double sMax = transfer * transfer;
  const double total = Cumulative(sMax);
  if (!(sMax > 0.0 && total > 0.0)) {
    return 1.0; // no momentum to transfer
  }
  for (;;) {
    const double s = std::min(InverseCumulative(ZqFlatRandom() * total), sMax);
    const double cosine = 1.0 - 2.0 * s / sMax;
    if (ZqFlatRandom() <= 0.5 * (1.0 + cosine * cosine)) {
      return cosine;
    }
  }
}
