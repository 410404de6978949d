// The fixed Gauss-Legendre rules of GaussLegendreRules.hh evaluated as
// ZqIntegrator evaluates them: over [a, b] the nodes m + d_i and m - d_i
// (m the middle, d_i the half-width times the i-th abscissa) pair by pair from
// the innermost outwards, and the sum (b - a) / 2 * sum_i w_i (f(m + d_i) +
// f(m - d_i)). For integrands evaluated at all nodes at once (a batch), and for
// functions that are not members of a class.
#pragma once

#include <algorithm>
#include <cstddef>

// Nodes of a rule: 2 * Rule::kPairs.
template <class Rule> constexpr std::size_t kZqRuleNodes = 2 * Rule::kPairs;

// The rule's nodes over [a, b], in its order, into x.
template <class Rule> void ZqRuleNodes(double a, double b, double* x) {
  const double middle = 0.5 * (a + b);
  const double halfWidth = 0.5 * (b - a);
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    const double d = halfWidth * Rule::kAbscissa[i];
    x[2 * i] = middle + d;
    x[2 * i + 1] = middle - d;
  }
}

// The rule's sum over values f at ZqRuleNodes(a, b), each clipped at 0.
template <class Rule> double ZqClippedRuleSum(double a, double b, const double* f) {
  const double halfWidth = 0.5 * (b - a);
  double sum = 0.0;
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    sum += Rule::kWeight[i] * (std::max(0.0, f[2 * i]) + std::max(0.0, f[2 * i + 1]));
  }
  return halfWidth * sum;
}

// The rule's nodes over K intervals [bounds[k], bounds[k + 1]] interleaved:
// node n of interval k (ZqRuleNodes' order) at x[n * K + k], so that the
// intervals' sums below advance together a vector register at a time.
template <class Rule, std::size_t K>
void ZqInterleavedRuleNodes(const double (&bounds)[K + 1], double* __restrict x) {
  double middle[K];
  double halfWidth[K];
  for (std::size_t k = 0; k < K; ++k) {
    middle[k] = 0.5 * (bounds[k] + bounds[k + 1]);
    halfWidth[k] = 0.5 * (bounds[k + 1] - bounds[k]);
  }
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    for (std::size_t k = 0; k < K; ++k) {
      const double d = halfWidth[k] * Rule::kAbscissa[i];
      x[2 * i * K + k] = middle[k] + d;
      x[(2 * i + 1) * K + k] = middle[k] - d;
    }
  }
}

// The sum over the K intervals, in interval order, of ZqClippedRuleSum of
// values f at ZqInterleavedRuleNodes: each interval's rule sum in its own
// order, the same numbers.
template <class Rule, std::size_t K>
double ZqInterleavedClippedRuleSum(const double (&bounds)[K + 1], const double* f) {
  double inner[K] = {};
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    for (std::size_t k = 0; k < K; ++k) {
      inner[k] += Rule::kWeight[i] *
                  (std::max(0.0, f[2 * i * K + k]) + std::max(0.0, f[(2 * i + 1) * K + k]));
    }
  }
  double sum = 0.0;
  for (std::size_t k = 0; k < K; ++k) {
    sum += 0.5 * (bounds[k + 1] - bounds[k]) * inner[k];
  }
  return sum;
}

// The rule applied to a function of one double.
template <class Rule, class Function> double ZqRuleIntegral(Function f, double a, double b) {
  const double middle = 0.5 * (a + b);
  const double halfWidth = 0.5 * (b - a);
  double sum = 0.0;
  for (std::size_t i = 0; i < Rule::kPairs; ++i) {
    const double d = halfWidth * Rule::kAbscissa[i];
    const double upper = f(middle + d);
    const double lower = f(middle - d);
    sum += Rule::kWeight[i] * (upper + lower);
  }
  return halfWidth * sum;
}
