// Draws forward X-ray TR photons from the tables of a crossing
// (ZqForwardXrayTables), with the engine given: the energy and angle vectors
// of entries t and t + 1 (t alone above the grid) blended with weights w1 and
// w2, linear in the proton-equivalent kinetic energy.
//
// A photon's energy: the first node j (from 0) whose blended count above it is
// not above u times the total, and the energy where the count, linear between
// nodes j - 1 and j, falls through that value. Its squared angle: likewise
// between the node below the first whose count is below u times the total and
// the next. Each from one uniform number.
#pragma once

class ZqForwardXrayTables;
class ZqPhysicsTable;
class ZqPhysicsVector;
namespace CLHEP {
class HepRandomEngine;
}

class ZqForwardXrayTRSampler {
public:
  // The tables must hold entry t (and t + 1 when blending, w2 != 0 counts).
  ZqForwardXrayTRSampler(const ZqForwardXrayTables& tables, int t, bool blend, double w1,
                         double w2);

  // The blended photon numbers of the energy and the angle tables (the two
  // estimate the same number).
  double EnergyTotal() const { return fEnergies.Value(0); }
  double AngleTotal() const { return fAngles.Value(0); }
  double Energy(CLHEP::HepRandomEngine& engine) const; // MeV
  double Theta2(CLHEP::HepRandomEngine& engine) const; // rad^2

private:
  // The vectors of one table at entries t and t + 1 with their weights.
  struct Slice {
    const ZqPhysicsVector* first;
    const ZqPhysicsVector* second; // null: single entry
    double w1;
    double w2;
    double Value(int node) const;
    double Abscissa(int node) const;
    // The abscissa between nodes lower and lower + 1 at which the cumulative
    // count, linear in between, equals position (one inverse of the table).
    double Inverse(int lower, double position) const;
  };
  static Slice SliceOf(const ZqPhysicsTable& table, int t, bool blend, double w1, double w2);

  Slice fEnergies;
  Slice fAngles;
  int fNodes;
};
