// Nodes spaced logarithmically: nbin bins from emin to emax, nbin + 1 nodes,
// values starting at 0.
#pragma once

#include "zqxrays/binding/tables/PhysicsVector.hh"

class ZqPhysicsLogVector : public ZqPhysicsVector {
public:
  // Needs 0 < emin < emax and nbin >= 1; otherwise a warning and an empty vector.
  ZqPhysicsLogVector(double emin, double emax, std::size_t nbin);

protected:
  std::size_t FindInterval(double energy) const override;

private:
  double fLogEmin = 0.0;
  double fInverseLogBinWidth = 0.0;
};
