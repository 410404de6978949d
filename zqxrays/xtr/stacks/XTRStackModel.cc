#include "zqxrays/xtr/stacks/XTRStackModel.hh"

#include "zqxrays/binding/numerics/GaussLegendreBatch.hh"
#include "zqxrays/binding/numerics/GaussLegendreRules.hh"
#include "zqxrays/binding/numerics/VectorForms.hh"

#include <array>

void ZqXTRStackModel::StackFactors(double energy, double gamma, const double* theta2,
                                   double* factors, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    factors[i] = StackFactor(energy, gamma, theta2[i]);
  }
}

double ZqXTRStackModel::Spectrum(double energy, double gamma, double maxAngle2) const {
  return AngularIntegral(*this, energy, gamma, maxAngle2);
}

double ZqXTRStackModel::AngularIntegral(const ZqXTRStackModel& model, double energy, double gamma,
                                        double maxAngle2) {
  static constexpr double split[8] = {0.0, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0};
  constexpr std::size_t nodes = kZqRuleNodes<ZqGaussLegendre96>;
  double bounds[8];
  for (std::size_t i = 0; i < 8; ++i) {
    bounds[i] = split[i] * maxAngle2;
  }
  std::array<double, 7 * nodes> angles;
  std::array<double, 7 * nodes> factors;
  double* x = angles.data();
  ZqVectorKernel([=, &bounds] { ZqInterleavedRuleNodes<ZqGaussLegendre96, 7>(bounds, x); });
  model.StackFactors(energy, gamma, angles.data(), factors.data(), angles.size());
  double sum = 0.0;
  const double* f = factors.data();
  ZqVectorKernel(
      [=, &sum, &bounds] { sum = ZqInterleavedClippedRuleSum<ZqGaussLegendre96, 7>(bounds, f); });
  return sum;
}
