#include "zqxrays/xtr/tables/XTRTableBuilder.hh"

#include "zqxrays/binding/numerics/GaussLegendreBatch.hh"
#include "zqxrays/binding/numerics/GaussLegendreRules.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/ParallelFor.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/xtr/stacks/XTRResonances.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"

#include <algorithm>
#include <utility>

namespace {
using ZqPhysicalConstants::kProtonMass;

// Node values of a vector filled from the top: node last = 0 and node j the sum
// of scale * integral(j, x_j, x_j+1) over the intervals above, over norm.
// Returns the total, before the division.
template <class Integral>
double FillFromTop(ZqPhysicsVector& vector, int nodes, Integral integral, double scale,
                   double norm) {
  double sum = 0.0;
  vector.PutValue(static_cast<std::size_t>(nodes - 1), 0.0);
  for (int j = nodes - 2; j >= 0; --j) {
    const double low = vector.Energy(static_cast<std::size_t>(j));
    const double high = vector.Energy(static_cast<std::size_t>(j + 1));
    sum += scale * integral(j, low, high);
    vector.PutValue(static_cast<std::size_t>(j), sum / norm);
  }
  return sum;
}

ZqOwnedTable OwnedTable(std::size_t size) {
  return ZqOwnedTable(new ZqPhysicsTable(size));
}

// One vector per Lorentz-factor bin, filled by the bins' threads (a table
// cannot grow from several threads) and put into a table in bin order.
ZqXTRTables::Table TableInOrder(std::vector<std::unique_ptr<ZqPhysicsVector>>& vectors) {
  ZqOwnedTable table = OwnedTable(vectors.size());
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    table->insertAt(i, vectors[i].release());
  }
  return ZqXTRTables::Table(std::move(table));
}

std::vector<ZqXTRTables::Table> Shared(std::vector<ZqOwnedTable>& tables) {
  std::vector<ZqXTRTables::Table> shared;
  for (ZqOwnedTable& table : tables) {
    shared.emplace_back(std::move(table));
  }
  return shared;
}
} // namespace

ZqXTRTableBuilder::ZqXTRTableBuilder(const Settings& settings, int threads,
                                     std::function<void()> done)
    : fSettings(settings), fThreads(threads), fDone(std::move(done)) {}

ZqXTRTableBuilder::Bin ZqXTRTableBuilder::LorentzFactorBin(const Settings& settings, int i,
                                                           double cof) {
  const double gamma = 1.0 + settings.protonGrid->Energy(static_cast<std::size_t>(i)) / kProtonMass;
  double limit = cof / (gamma * gamma);
  if (limit > settings.maxAngle) {
    limit = settings.maxAngle;
  } else if (limit < settings.minAngle) {
    limit = settings.minAngle;
  }
  return {gamma, limit};
}

void ZqXTRTableBuilder::ForEachBin(const std::function<void(int)>& build, int threads,
                                   bool report) const {
  ZqParallelFor::Run(fSettings.bins, threads, build, [&] {
    if (report && fDone) {
      fDone();
    }
  });
}

ZqXTRTables::Table ZqXTRTableBuilder::EnergyTable(const ZqXTRStackModel& model,
                                                  std::vector<double>& totals) const {
  const auto bins = static_cast<std::size_t>(std::max(fSettings.bins, 0));
  const int nodes = fSettings.nodes;
  std::vector<std::unique_ptr<ZqPhysicsVector>> vectors(bins);
  totals.assign(bins, 0.0);
  ForEachBin(
      [&](int i) {
        const Bin bin = LorentzFactorBin(fSettings, i, 2500.0);
        auto vector = std::make_unique<ZqPhysicsLogVector>(fSettings.minEnergy, fSettings.maxEnergy,
                                                           static_cast<std::size_t>(nodes));
        const auto spectrum = [&](double energy) {
          return model.Spectrum(energy, bin.gamma, bin.maxAngle2);
        };
        totals[static_cast<std::size_t>(i)] = FillFromTop(
            *vector, nodes,
            [&](int, double low, double high) {
              return ZqRuleIntegral<ZqGaussLegendre10>(spectrum, low, high);
            },
            fSettings.cofTR, fSettings.thickness);
        vectors[static_cast<std::size_t>(i)] = std::move(vector);
      },
      model.SharedByThreads() ? fThreads : 1, true);
  return TableInOrder(vectors);
}

std::vector<ZqXTRTables::Table>
ZqXTRTableBuilder::NumericalAngleBank(const ZqXTRStackModel& model) const {
  const int nodes = fSettings.nodes;
  const ZqPhysicsLogVector energies(fSettings.minEnergy, fSettings.maxEnergy,
                                    static_cast<std::size_t>(nodes));
  std::vector<ZqOwnedTable> bank(static_cast<std::size_t>(std::max(fSettings.bins, 0)));
  ForEachBin(
      [&](int i) {
        const Bin bin = LorentzFactorBin(fSettings, i, 2500.0);
        constexpr std::size_t ruleNodes = kZqRuleNodes<ZqGaussLegendre10>;
        const std::size_t intervals = nodes > 1 ? static_cast<std::size_t>(nodes - 1) : 0;
        std::vector<double> angles(intervals * ruleNodes);
        std::vector<double> factors(intervals * ruleNodes);
        ZqOwnedTable table = OwnedTable(static_cast<std::size_t>(nodes));
        for (int j = 0; j < nodes; ++j) {
          auto angleVector = std::make_unique<ZqPhysicsLinearVector>(
              0.0, bin.maxAngle2, static_cast<std::size_t>(nodes));
          for (std::size_t k = 0; k < intervals; ++k) {
            ZqRuleNodes<ZqGaussLegendre10>(angleVector->Energy(k), angleVector->Energy(k + 1),
                                           &angles[k * ruleNodes]);
          }
          // All nodes of the vector's intervals in one batch.
          model.StackFactors(energies.Energy(static_cast<std::size_t>(j)), bin.gamma, angles.data(),
                             factors.data(), angles.size());
          FillFromTop(
              *angleVector, nodes,
              [&](int k, double low, double high) {
                return ZqClippedRuleSum<ZqGaussLegendre10>(
                    low, high, &factors[static_cast<std::size_t>(k) * ruleNodes]);
              },
              1.0, 1.0);
          table->insertAt(static_cast<std::size_t>(j), angleVector.release());
        }
        bank[static_cast<std::size_t>(i)] = std::move(table);
      },
      model.SharedByThreads() ? fThreads : 1, true);
  return Shared(bank);
}

std::vector<ZqXTRTables::Table>
ZqXTRTableBuilder::ResonanceAngleBank(const ZqXTRResonances& resonances) const {
  const int nodes = fSettings.nodes;
  std::vector<ZqOwnedTable> bank(static_cast<std::size_t>(std::max(fSettings.bins, 0)));
  ForEachBin(
      [&](int i) {
        const Bin bin = LorentzFactorBin(fSettings, i, 25.0);
        ZqOwnedTable table = OwnedTable(static_cast<std::size_t>(nodes));
        for (int j = 0; j < nodes; ++j) {
          table->insertAt(
              static_cast<std::size_t>(j),
              resonances.AngleVector(fSettings.photonGrid->Energy(static_cast<std::size_t>(j)),
                                     nodes, bin.gamma, bin.maxAngle2));
        }
        bank[static_cast<std::size_t>(i)] = std::move(table);
      },
      fThreads, true);
  return Shared(bank);
}

ZqXTRTables::Table ZqXTRTableBuilder::GlobalAngleTable(const ZqXTRResonances& resonances,
                                                       double minEnergy, double maxEnergy,
                                                       std::vector<double>& sums) const {
  const auto bins = static_cast<std::size_t>(std::max(fSettings.bins, 0));
  const int nodes = fSettings.nodes;
  std::vector<std::unique_ptr<ZqPhysicsVector>> vectors(bins);
  sums.assign(bins, 0.0);
  ForEachBin(
      [&](int i) {
        const Bin bin = LorentzFactorBin(fSettings, i, 25.0);
        auto angleVector = std::make_unique<ZqPhysicsLinearVector>(0.0, bin.maxAngle2,
                                                                   static_cast<std::size_t>(nodes));
        const auto density = [&](double theta2) {
          return resonances.AngularDensity(theta2, bin.gamma, minEnergy, maxEnergy);
        };
        sums[static_cast<std::size_t>(i)] = FillFromTop(
            *angleVector, nodes,
            [&](int, double low, double high) {
              return ZqRuleIntegral<ZqGaussLegendre96>(density, low, high);
            },
            fSettings.cofTR, 1.0);
        vectors[static_cast<std::size_t>(i)] = std::move(angleVector);
      },
      fThreads, false);
  return TableInOrder(vectors);
}
