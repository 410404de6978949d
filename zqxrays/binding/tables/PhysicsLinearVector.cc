/*
 * Builds evenly spaced nodes and finds the interval of an abscissa by arithmetic instead of a
 * search: the constructor keeps the first abscissa and the inverse bin width, from which
 * FindInterval gets a fractional index that IntervalNear corrects for rounding.
 */
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"

#include "zqxrays/binding/support/Exception.hh"

#include <cmath>
#include <sstream>

ZqPhysicsLinearVector::ZqPhysicsLinearVector(double emin, double emax, std::size_t nbin) {
  if (!(emax > emin && nbin >= 1)) {
    std::ostringstream text;
    text << "A linear vector needs emin < emax and at least one bin; got emin = " << emin
         << ", emax = " << emax << ", nbin = " << nbin << ". The vector is left empty.";
    ZqException("ZqPhysicsLinearVector::ZqPhysicsLinearVector", "phys004", JustWarning, text.str());
    return;
  }
  const double bins = static_cast<double>(nbin);
  // Divided first where the span itself exceeds the double range.
  const double span = emax - emin;
  const double width = std::isfinite(span) ? span / bins : emax / bins - emin / bins;
  fEmin = emin;
  fInverseBinWidth = 1.0 / width;
  fEnergies.resize(nbin + 1);
  fValues.assign(nbin + 1, 0.0);
  for (std::size_t i = 0; i <= nbin; ++i) {
    fEnergies[i] = emin + width * static_cast<double>(i);
  }
  // emin + width * nbin may round to just below emax, and a lookup at emax would then count as out
  // of range.
  fEnergies.back() = emax;
}

std::size_t ZqPhysicsLinearVector::FindInterval(double energy) const {
  // With emin = 10 and bins of width 5, an energy of 22 gives 2.4, hence interval 2, from 20 to
  // 25.
  return IntervalNear((energy - fEmin) * fInverseBinWidth, energy);
}
