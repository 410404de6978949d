// Nodes spaced linearly: nbin bins from emin to emax, nbin + 1 nodes, values
// starting at 0.
#pragma once

#include "zqxrays/binding/tables/PhysicsVector.hh"

class ZqPhysicsLinearVector : public ZqPhysicsVector {
public:
  // Needs emin < emax and nbin >= 1; otherwise a warning and an empty vector.
  ZqPhysicsLinearVector(double emin, double emax, std::size_t nbin);

protected:
  std::size_t FindInterval(double energy) const override;

private:
  double fEmin = 0.0;
  double fInverseBinWidth = 0.0;
};
