#include "zqxrays/xtr/tables/XTRSampler.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <algorithm>
#include <cmath>

namespace {
// Smallest node index (up to last) whose value is not above the target, in a
// sequence of values that falls to 0 at the last node.
template <class Values> int FirstNodeNotAbove(Values value, double target, int last) {
  int j = 0;
  while (j < last && value(j) > target) {
    ++j;
  }
  return j;
}
} // namespace

ZqXTRSampler::Photon ZqXTRSampler::operator()(double scaledTkin, int iTkin, double gamma,
                                              CLHEP::HepRandomEngine& engine) const {
  const double energy = Energy(scaledTkin, iTkin, engine);
  double theta = 0.0;
  if (fAngleTables) {
    const double theta2 = Theta2(energy, iTkin, engine);
    theta = theta2 > 0.0 ? std::min(std::sqrt(theta2), kMaxEmissionAngle) : 0.0;
  } else {
    // Folded Gaussian of width pi / gamma, the typical XTR cone.
    theta = std::min(std::abs(ZqGaussDeviate(engine, 0.0, ZqPhysicalConstants::kPi / gamma)),
                     kMaxEmissionAngle);
  }
  return {energy, theta};
}

double ZqXTRSampler::Energy(double scaledTkin, int iTkin, CLHEP::HepRandomEngine& engine) const {
  const ZqXTRTables::Blend blend = fTables.BlendBins(scaledTkin, iTkin);
  const double target = fTables.BlendedEnergyValue(blend, 0) * ZqFlatRandom(engine);
  const int j = FirstNodeNotAbove([&](int node) { return fTables.BlendedEnergyValue(blend, node); },
                                  target, fTables.Nodes() - 1);
  return std::max(0.0, EnergyInInterval(blend.lower, j, engine));
}

double ZqXTRSampler::EnergyInInterval(int bin, int node, CLHEP::HepRandomEngine& engine) const {
  const ZqPhysicsVector& v = *(*fTables.GetEnergyTable())(static_cast<std::size_t>(bin));
  if (node == 0) {
    return v.Energy(0);
  }
  const double x1 = v.Energy(static_cast<std::size_t>(node - 1));
  const double x2 = v.Energy(static_cast<std::size_t>(node));
  if (x1 == x2) {
    return x2;
  }
  // Uniform within the selected photon-energy interval.
  return x1 + (x2 - x1) * ZqFlatRandom(engine);
}

const ZqPhysicsTable* ZqXTRSampler::AngleTable(int iTkin) const {
  const int i = iTkin >= fTables.Bins() ? fTables.Bins() - 1 : iTkin;
  const auto& bank = fTables.GetAngleTableBank();
  return i >= 0 && static_cast<std::size_t>(i) < bank.size()
             ? bank[static_cast<std::size_t>(i)].get()
             : nullptr;
}

double ZqXTRSampler::Theta2(double energy, int iTkin, CLHEP::HepRandomEngine& engine) const {
  const ZqPhysicsTable* table = AngleTable(iTkin);
  if (table == nullptr) {
    return 0.0; // no angle table for this bin
  }
  const int last = fTables.Nodes() - 1;
  int j = 0;
  while (j < last && fTables.GetPhotonEnergyGrid().Energy(static_cast<std::size_t>(j)) <= energy) {
    ++j;
  }
  const ZqPhysicsVector& v = *(*table)(static_cast<std::size_t>(j));
  const double target = v(0) * ZqFlatRandom(engine);
  const int m =
      FirstNodeNotAbove([&](int node) { return v(static_cast<std::size_t>(node)); }, target, last);
  return Theta2InInterval(v, target, m, engine);
}

double ZqXTRSampler::Theta2InInterval(const ZqPhysicsVector& angles, double target, int node,
                                      CLHEP::HepRandomEngine& engine) {
  if (node == 0) {
    return angles.Energy(0);
  }
  const auto n = static_cast<std::size_t>(node);
  const double x1 = angles.Energy(n - 1);
  const double x2 = angles.Energy(n);
  const double y1 = angles(n - 1);
  const double y2 = angles(n);
  if (x1 == x2) {
    return x2;
  }
  if (y1 == y2) {
    return x1 + (x2 - x1) * ZqFlatRandom(engine);
  }
  // Linear interpolation of the cumulative distribution.
  return x1 + (target - y1) * (x2 - x1) / (y2 - y1);
}
