// Cost of one quadrature and of the sampling helpers, for reference when
// choosing rule sizes in the spectra and angle tables.
#include "zqxrays/binding/numerics/Integrator.hh"
#include "zqxrays/binding/numerics/Sampling.hh"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Each benchmark repeats one call and hands its result to DoNotOptimize, so that the compiler
// cannot drop the work. The quadratures take an Integrand object and a member pointer; Square
// costs one multiplication per point, Decay one exponential. Objects are built before the loops,
// outside the timing.
class Integrand {
public:
  double Square(double x) { return x * x; }
  double Decay(double x) { return std::exp(-x); }
};

using Integrator = ZqIntegrator<Integrand, double (Integrand::*)(double)>;

void BM_Legendre96Square(benchmark::State& state) {
  Integrand integrand;
  const Integrator integrator;
  for (auto _ : state) {
    benchmark::DoNotOptimize(integrator.Legendre96(integrand, &Integrand::Square, 0.0, 1.0));
  }
}
BENCHMARK(BM_Legendre96Square);

void BM_Legendre96Exp(benchmark::State& state) {
  Integrand integrand;
  const Integrator integrator;
  for (auto _ : state) {
    benchmark::DoNotOptimize(integrator.Legendre96(integrand, &Integrand::Decay, 0.0, 5.0));
  }
}
BENCHMARK(BM_Legendre96Exp);

// The synchrotron-in-matter configuration: 80 points, alpha = 0.
void BM_Laguerre80(benchmark::State& state) {
  Integrand integrand;
  const Integrator integrator;
  for (auto _ : state) {
    // Gauss-Laguerre quadrature carries the weight exp(-x) itself: with alpha = 0 the integral is
    // x^2 exp(-x) from 0 to infinity, which is 2.
    benchmark::DoNotOptimize(integrator.Laguerre(integrand, &Integrand::Square, 0.0, 80));
  }
}
BENCHMARK(BM_Laguerre80);

void BM_PoissonDeviate(benchmark::State& state) {
  const double mean = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZqPoissonDeviate(mean));
  }
}
// Each argument is a Poisson mean, read through state.range(0), and gets its own timing.
BENCHMARK(BM_PoissonDeviate)->Arg(5)->Arg(50);

void BM_FlatRandom(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZqFlatRandom());
  }
}
BENCHMARK(BM_FlatRandom);

} // namespace
