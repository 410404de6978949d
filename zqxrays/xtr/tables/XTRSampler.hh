// Draws the energy and emission angle of one XTR photon from an XTR
// radiator's tables, with the engine given: a function object over
// (const ZqXTRTables&, engine), the particle given by its proton-equivalent
// kinetic energy Tp, its Lorentz-factor bin iTkin (ZqXTRTables::FindTkinBin,
// at least 1) and its Lorentz factor gamma.
//
// Energy: a target u * y_0 of the two bins' blended energy tables, the first
// node j whose blended value is not above it, and the energy uniform within
// [E_(j-1), E_j] of the lower bin (one more draw; none when j is 0 or the
// interval is empty). Angle: from the angle-for-energy table of the bin above
// (without blending) at the first photon-energy node above the energy, a
// target u * y_0, the first node m whose value is not above it and theta2
// linear in the cumulative count within [x_(m-1), x_m] (uniform, one more
// draw, where the count is flat); theta = sqrt(theta2). Without angle tables
// theta is |g| for a Gaussian g of width pi / gamma (one draw). Either way
// theta is at most kMaxEmissionAngle.
#pragma once

#include "zqxrays/xtr/tables/XTRTables.hh"

namespace CLHEP {
class HepRandomEngine;
}
class ZqPhysicsTable;
class ZqPhysicsVector;

class ZqXTRSampler {
public:
  // Largest angle of an emitted photon to the particle's direction (rad).
  static constexpr double kMaxEmissionAngle = 0.1;

  struct Photon {
    double energy; // MeV
    double theta;  // rad
  };

  // angleTables: draw the angle from the bank, which must hold every bin;
  // otherwise the Gaussian.
  ZqXTRSampler(const ZqXTRTables& tables, bool angleTables)
      : fTables(tables), fAngleTables(angleTables) {}

  // The energy, then the angle.
  Photon operator()(double scaledTkin, int iTkin, double gamma,
                    CLHEP::HepRandomEngine& engine) const;

  // The steps of a draw. Energy: from the blended tables, and within the
  // interval below node `node` of bin `bin`'s energy vector.
  double Energy(double scaledTkin, int iTkin, CLHEP::HepRandomEngine& engine) const;
  double EnergyInInterval(int bin, int node, CLHEP::HepRandomEngine& engine) const;
  // The bank's table that serves bin iTkin (the bin above the particle), null
  // without one.
  const ZqPhysicsTable* AngleTable(int iTkin) const;
  // theta2 (rad^2) from that table at the photon energy; 0 without one.
  double Theta2(double energy, int iTkin, CLHEP::HepRandomEngine& engine) const;
  // theta2 within the interval below node `node` of an angle vector at the
  // target count.
  static double Theta2InInterval(const ZqPhysicsVector& angles, double target, int node,
                                 CLHEP::HepRandomEngine& engine);

private:
  const ZqXTRTables& fTables;
  bool fAngleTables;
};
