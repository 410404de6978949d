// Stopping power and CSDA range of one particle type in one material on a
// logarithmic kinetic-energy grid from 1 keV to 1 TeV (40 bins per decade),
// with the inverse of the range. Built once from the formulas:
// - dE/dx at the nodes, linearly interpolated between them;
// - the range at the lowest node T0 from the power law dE/dx = S0 (T/T0)^-k
//   that the first bin follows, R0 = T0 / ((1 + k) S0), and above it the
//   10-point Gauss-Legendre integral of 1 / (dE/dx) over each bin, so that
//   GetRange is the integral of 1 / GetDEDX within the interpolation error;
// - the inverse by linear inversion of the tabulated range;
// - the collision stopping power at the nodes, and the collision energy
//   C(T) = integral from 0 to T of S_col / S_tot dT': the energy that a
//   particle slowing down from T to rest gives to collisions, the rest leaving
//   as radiation (C(T) = T for particles without radiative losses). The
//   collision part of a loss from T1 to T2 is C(T1) - C(T2); the same
//   10-point integral per bin, S_col / S_tot taken as constant below the grid.
// Below the grid the same power laws continue (range proportional to T^(1+k));
// above it the stopping power stays at its last value.
// Read-only once built: any number of threads may look it up at once.
#pragma once

#include "zqxrays/binding/tables/PhysicsLogVector.hh"

class ZqStoppingPower;

class ZqLossTable {
public:
  static constexpr double kMinEnergy = 1.0e-3; // MeV
  static constexpr double kMaxEnergy = 1.0e6;  // MeV
  static constexpr std::size_t kBinsPerDecade = 40;

  explicit ZqLossTable(const ZqStoppingPower& stoppingPower);

  double GetDEDX(double kineticEnergy) const;            // MeV/mm
  double GetCollisionDEDX(double kineticEnergy) const;   // MeV/mm
  double GetRange(double kineticEnergy) const;           // mm
  double GetEnergy(double range) const;                  // MeV
  double GetCollisionEnergy(double kineticEnergy) const; // MeV

private:
  // A stopping power of the table (total or collision) at any energy: the
  // power law of the first bin below the grid, the last value above it.
  double StoppingPower(const ZqPhysicsLogVector& dedx, double kineticEnergy) const;

  ZqPhysicsLogVector fDEDX;
  ZqPhysicsLogVector fCollisionDEDX;
  ZqPhysicsLogVector fRange;
  ZqPhysicsLogVector fCollisionEnergy;
  // The stopping power falls as T^-fLowSlope below the first bin; the range
  // rises as T^fRangeExponent with fRangeExponent = 1 + fLowSlope.
  double fLowSlope = 0.0;
  double fRangeExponent = 1.0;
};
