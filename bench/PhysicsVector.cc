// Cost of physics-vector lookups: value at an energy (log grid and free vector)
// and the inverse lookup of an ordered vector, at energies drawn beforehand.
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include <benchmark/benchmark.h>

#include <CLHEP/Random/JamesRandom.h>

#include <cmath>
#include <vector>

namespace {
constexpr std::size_t kSamples = 4096;

std::vector<double> Uniform(double lo, double hi) {
  CLHEP::HepJamesRandom engine(7);
  std::vector<double> x(kSamples);
  for (double& v : x) {
    v = lo + (hi - lo) * engine.flat();
  }
  return x;
}

ZqPhysicsOrderedFreeVector Cumulative(std::size_t n) {
  // A cumulative spectrum on n points from 2 to 3.5 eV, as the optical processes build.
  ZqPhysicsOrderedFreeVector v;
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    v.InsertValues((2.0 + 1.5 * i / (n - 1)) * 1e-6, sum);
    sum += 1.0 + 0.1 * std::sin(double(i));
  }
  return v;
}
} // namespace

static void BM_LogVectorValue(benchmark::State& state) {
  ZqPhysicsLogVector v(1e-3, 1e6, 200);
  for (std::size_t i = 0; i < v.GetVectorLength(); ++i) {
    v.PutValue(i, std::sqrt(v.Energy(i)));
  }
  const std::vector<double> e = Uniform(1e-3, 1e6);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.Value(e[k++ % kSamples]));
  }
}
BENCHMARK(BM_LogVectorValue);

static void BM_OrderedVectorValue(benchmark::State& state) {
  const ZqPhysicsOrderedFreeVector v = Cumulative(static_cast<std::size_t>(state.range(0)));
  const std::vector<double> e = Uniform(2e-6, 3.5e-6);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.Value(e[k++ % kSamples]));
  }
}
BENCHMARK(BM_OrderedVectorValue)->Arg(8)->Arg(64)->Arg(512);

static void BM_OrderedVectorInverse(benchmark::State& state) {
  const ZqPhysicsOrderedFreeVector v = Cumulative(static_cast<std::size_t>(state.range(0)));
  const std::vector<double> y = Uniform(0.0, v.GetLastValue());
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.GetEnergy(y[k++ % kSamples]));
  }
}
BENCHMARK(BM_OrderedVectorInverse)->Arg(8)->Arg(64)->Arg(512);
