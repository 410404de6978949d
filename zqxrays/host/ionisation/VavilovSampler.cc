#include "zqxrays/host/ionisation/VavilovSampler.hh"

#include "zqxrays/binding/numerics/EngineBits.hh"

#include <CLHEP/Random/RandomEngine.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// int_0^e (1 - b E) dE with b = beta^2 / tmax.
double Soft(double e, double b) {
  return e * (1.0 - 0.5 * b * e);
}

} // namespace

double ZqVavilovSampler::Variance(const Step& step) {
  return step.xi * Soft(step.cut, step.betaSquared / step.tmax);
}

double ZqVavilovSampler::operator()(const Step& step, CLHEP::HepRandomEngine& engine) const {
  ZqEngineBits bits(engine);
  if (!(step.xi > 0.0) || !(step.cut > 0.0)) {
    return std::max(0.0, step.mean);
  }
  const double b = step.betaSquared / step.tmax;
  if (Kappa(step) > kGaussKappa) {
    const double sigma = std::sqrt(Variance(step));
    return std::max(0.0, std::normal_distribution<double>(step.mean, sigma)(bits));
  }
  const double cut = step.cut;
  const double eps0 = 1.0 / (kHardCollisions / step.xi + 1.0 / cut);
  // The expected energy of the collisions above eps0 (after the thinning).
  const double hardMean = step.xi * (std::log(cut / eps0) - b * (cut - eps0));
  const long long n = std::poisson_distribution<long long>(step.xi * (1.0 / eps0 - 1.0 / cut))(
      bits); // before the spin-0 thinning
  double hard = 0.0;
  for (long long i = 0; i < n; ++i) {
    const double inverse = 1.0 / eps0 - engine.flat() * (1.0 / eps0 - 1.0 / cut);
    const double E = 1.0 / inverse;
    if (b > 0.0 && engine.flat() >= 1.0 - b * E) {
      continue;
    }
    hard += E;
  }
  const double soft =
      std::normal_distribution<double>(0.0, std::sqrt(step.xi * Soft(eps0, b)))(bits);
  return std::max(0.0, step.mean + hard - hardMean + soft);
}
