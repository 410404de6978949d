// The photo-absorption ionisation (PAI) model of one medium (Allison and
// Cobb, Ann. Rev. Nucl. Part. Sci. 30 (1980) 253): the number of collisions of
// a particle of unit charge per mm and per MeV of energy transfer E,
//   dN/dE dx = alpha / (pi beta^2) [ mu/E ln(1 / |1 - beta^2 eps|)
//              + mu/E ln(2 m c^2 beta^2 / E)  (0 where negative)
//              + (1/E^2) int_0^E mu dE'
//              + (1/hbar c) (beta^2 - eps1 / |eps|^2) arg(1 - beta^2 eps) ],
// from the dielectric function eps of the medium (ZqDielectricFunction): the
// distant collisions with their relativistic rise and density effect, the
// close collisions on the atoms' electrons, and the Cerenkov term. Above the
// grid's top (1e5 MeV) the spectrum goes on as 1/E^2 (free electrons).
//
// Tabulated once per medium on a grid of beta gamma (0.05 to 1e5, 10 nodes a
// decade) and the dielectric function's energies from the ionisation
// threshold: per node the differential number and its cumulative moments
// int dN, int E dN, int E^2 dN from the threshold (power law between nodes).
// Immutable after construction: one table serves every thread.
#pragma once

#include "zqxrays/host/ionisation/DielectricFunction.hh"

#include <vector>

class ZqMaterial;

class ZqPaiTable {
public:
  static constexpr double kMinBetaGamma = 0.05;
  static constexpr double kMaxBetaGamma = 1.0e5;
  static constexpr double kNodesPerDecade = 10.0;

  // Throws std::invalid_argument when the material has no usable
  // photo-absorption data. `I`: its mean excitation energy (MeV).
  ZqPaiTable(const ZqMaterial& material, double I);

  // The cumulative moments per mm, for unit charge, of the transfers from the
  // threshold to E (MeV) at one beta-gamma node: count, energy (MeV),
  // squared energy (MeV^2).
  struct Moments {
    double count = 0.0;
    double energy = 0.0;
    double square = 0.0;
  };
  Moments Cumulative(std::size_t node, double E) const;
  // The transfer E (MeV) below which `count` collisions per mm lie at a node
  // (the inverse of Cumulative(node, E).count; count >= 0).
  double TransferAt(std::size_t node, double count) const;

  double BetaGamma(std::size_t node) const { return fBetaGamma[node]; }
  // The node below beta gamma and the weight of the next one (0 to 1).
  std::size_t Locate(double betaGamma, double& weight) const;

  // dN/dE dx (1/(MeV mm)) at beta gamma and the dielectric function's node i.
  double Differential(double betaGamma, std::size_t i) const;
  const ZqDielectricFunction& GetDielectricFunction() const { return fFunction; }
  double GetThreshold() const { return fFunction.GetThreshold(); }

private:
  struct Node {
    std::vector<double> value; // dN/dE dx at the energies
    std::vector<double> slope; // power-law exponent on [E_i, E_i+1]; NaN: linear
    std::vector<double> count, energy, square;
  };
  // The moment integrals over the piece [E_i, x], x within it.
  Moments Piece(const Node& node, std::size_t i, double x) const;

  ZqDielectricFunction fFunction;
  std::vector<double> fEnergies; // the function's, for the search
  std::vector<double> fBetaGamma;
  std::vector<Node> fNodes;
};
