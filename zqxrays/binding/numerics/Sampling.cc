#include "zqxrays/binding/numerics/Sampling.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <CLHEP/Random/RandGaussQ.h>
#include <CLHEP/Random/RandLandau.h>
#include <CLHEP/Random/Random.h>

#include <cmath>

namespace {
// The engine set on this thread; null: CLHEP's static engine. Initial-exec
// TLS: one load from the thread pointer per draw, no call.
__attribute__((tls_model("initial-exec"))) thread_local CLHEP::HepRandomEngine* tThreadEngine =
    nullptr;

CLHEP::HepRandomEngine& Engine() {
  return tThreadEngine != nullptr ? *tThreadEngine : *CLHEP::HepRandom::getTheEngine();
}

// Gives access to CLHEP's table-interpolated inverse of the normal distribution
// function, which CLHEP keeps for its own derived classes.
struct GaussQuantile : CLHEP::RandGaussQ {
  using CLHEP::RandGaussQ::transformQuick;
};

// The same for CLHEP's inverse of the Landau distribution function.
struct LandauQuantile : CLHEP::RandLandau {
  using CLHEP::RandLandau::transform;
};

// Smallest k with u below the cumulative Poisson probability of k.
int InvertPoisson(double mean, double u) {
  double term = std::exp(-mean);
  double sum = term;
  if (u < sum) {
    return 0;
  }
  int k = 0;
  while (true) {
    ++k;
    term = term * mean / k;
    const double next = sum + term;
    // A u closer to 1 than the rounded sum can come would never be passed:
    // once the sum no longer grows in double precision the remaining tail is
    // below rounding, and the current k is returned.
    if (u < next || next == sum) {
      return k;
    }
    sum = next;
  }
}

// Normal approximation for large means, rounded to the nearest count.
int GaussianPoisson(CLHEP::HepRandomEngine& engine, double mean) {
  constexpr double maxCount = 2e9; // keeps the count inside an int
  const double r = std::sqrt(-2.0 * std::log(engine.flat()));
  const double c = std::cos(ZqPhysicalConstants::kTwoPi * engine.flat());
  const double v = r * c * std::sqrt(mean) + mean + 0.5;
  // Written so that a v that is not a number also gives 0.
  if (!(v > 0.0)) {
    return 0;
  }
  if (v >= maxCount) {
    return 2000000000;
  }
  return static_cast<int>(v);
}
} // namespace

CLHEP::HepRandomEngine* ZqSetThreadEngine(CLHEP::HepRandomEngine* engine) {
  CLHEP::HepRandomEngine* previous = tThreadEngine;
  tThreadEngine = engine;
  return previous;
}

CLHEP::HepRandomEngine& ZqThreadEngine() {
  return Engine();
}

double ZqFlatRandom() {
  return Engine().flat();
}

double ZqFlatRandom(CLHEP::HepRandomEngine& engine) {
  return engine.flat();
}

std::uint64_t ZqStreamSeed() {
  constexpr double kTwoTo53 = 9007199254740992.0;
  return static_cast<std::uint64_t>(ZqFlatRandom() * kTwoTo53);
}

int ZqPoissonDeviate(double mean) {
  return ZqPoissonDeviate(Engine(), mean);
}

int ZqPoissonDeviate(CLHEP::HepRandomEngine& engine, double mean) {
  constexpr double inversionLimit = 16.0; // largest mean sampled by inversion
  // A mean that is not a number fails the comparison and takes the Gaussian branch.
  if (mean <= inversionLimit) {
    return InvertPoisson(mean, engine.flat());
  }
  return GaussianPoisson(engine, mean);
}

double ZqGaussDeviate(double mean, double sigma) {
  return ZqGaussDeviate(Engine(), mean, sigma);
}

double ZqGaussDeviate(CLHEP::HepRandomEngine& engine, double mean, double sigma) {
  return mean + sigma * GaussQuantile::transformQuick(engine.flat());
}

double ZqLandauQuantile(double r) {
  return LandauQuantile::transform(r);
}

double ZqLandauDeviate(double u) {
  return ZqLandauQuantile(u * ZqFlatRandom());
}
