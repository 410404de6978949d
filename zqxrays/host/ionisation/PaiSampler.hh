// The energy a charged particle loses in one step through a medium of the
// photo-absorption ionisation model (ZqPaiTable): the number of collisions
// drawn from Poisson, each transfer from the model's spectrum. Transfers above
// `cut` (a delta electron that would leave the layer) are left out, as are
// those above the kinematic limit tmax; for heavy particles a transfer E is
// kept with the probability 1 - beta^2 E / tmax of the spin-0 spectrum.
//
// The table's beta-gamma node is drawn between the two around the particle's
// (weights linear in log beta gamma; one uniform draw). When more than
// kMaxSampled collisions are expected, the soft ones (all but the hardest
// kHardCollisions on average) are summed as a Gaussian of their mean and
// variance, each of them being far below the width of the sum.
#pragma once

namespace CLHEP {
class HepRandomEngine;
}
class ZqPaiTable;

class ZqPaiSampler {
public:
  static constexpr double kMaxSampled = 2000.0;    // expected collisions drawn one by one
  static constexpr double kHardCollisions = 200.0; // drawn one by one above that

  struct Step {
    double betaGamma = 0.0;
    double chargeSquared = 1.0;
    double length = 0.0;  // mm
    double cut = 0.0;     // MeV: largest transfer that stays
    double tmax = 0.0;    // MeV: kinematic limit
    bool spinZero = true; // the 1 - beta^2 E / tmax factor (heavy particles)
  };
  struct Loss {
    double energy = 0.0;      // MeV deposited
    long long collisions = 0; // ionising collisions (clusters) kept
  };

  explicit ZqPaiSampler(const ZqPaiTable& table) : fTable(table) {}

  Loss operator()(const Step& step, CLHEP::HepRandomEngine& engine) const;

  // The mean loss per mm for unit charge with transfers up to `cut` (and the
  // factor of heavy particles), interpolated between the nodes as sampled.
  double MeanLoss(double betaGamma, double cut, double tmax, bool spinZero) const;

private:
  const ZqPaiTable& fTable;
};
