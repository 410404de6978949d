#include "zqxrays/transition/ForwardXrayTRSampler.hh"

#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"
#include "zqxrays/transition/ForwardXrayTables.hh"

#include <algorithm>

ZqForwardXrayTRSampler::ZqForwardXrayTRSampler(const ZqForwardXrayTables& tables, int t, bool blend,
                                               double w1, double w2)
    : fEnergies(SliceOf(tables.GetEnergyIntegralTable(), t, blend, w1, w2)),
      fAngles(SliceOf(tables.GetAngleIntegralTable(), t, blend, w1, w2)), fNodes(tables.Nodes()) {}

ZqForwardXrayTRSampler::Slice ZqForwardXrayTRSampler::SliceOf(const ZqPhysicsTable& table, int t,
                                                              bool blend, double w1, double w2) {
  return Slice{table[static_cast<std::size_t>(t)],
               blend ? table[static_cast<std::size_t>(t + 1)] : nullptr, w1, w2};
}

double ZqForwardXrayTRSampler::Slice::Value(int node) const {
  const auto j = static_cast<std::size_t>(node);
  return second ? w1 * (*first)[j] + w2 * (*second)[j] : w1 * (*first)[j];
}

double ZqForwardXrayTRSampler::Slice::Abscissa(int node) const {
  const auto j = static_cast<std::size_t>(node);
  return second ? w1 * first->Energy(j) + w2 * second->Energy(j) : w1 * first->Energy(j);
}

double ZqForwardXrayTRSampler::Slice::Inverse(int lower, double position) const {
  const double above = Value(lower);
  const double below = Value(lower + 1);
  const double share = above > below ? (above - position) / (above - below) : 0.0;
  const double start = Abscissa(lower);
  return start + std::clamp(share, 0.0, 1.0) * (Abscissa(lower + 1) - start);
}

// Node j is the first one, from the bottom, whose photon count above it does
// not exceed the drawn share of the total; the photon lies between nodes j - 1
// and j, where the count falls through the drawn value.
double ZqForwardXrayTRSampler::Energy(CLHEP::HepRandomEngine& engine) const {
  const double position = fEnergies.Value(0) * ZqFlatRandom(engine);
  int j = 0;
  while (j < fNodes - 1 && fEnergies.Value(j) > position) {
    ++j;
  }
  return fEnergies.Inverse(std::max(j - 1, 0), position);
}

// Node j is the one below the first whose count falls below the drawn share of
// the total; the photon lies between nodes j and j + 1.
double ZqForwardXrayTRSampler::Theta2(CLHEP::HepRandomEngine& engine) const {
  const double position = fAngles.Value(0) * ZqFlatRandom(engine);
  int j = 0;
  while (j < fNodes - 1 && !(fAngles.Value(j) < position)) {
    ++j;
  }
  j = j < fNodes - 1 ? std::max(j - 1, 0) : fNodes - 2;
  return fAngles.Inverse(j, position);
}
