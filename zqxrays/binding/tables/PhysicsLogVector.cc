/*
 * Builds nodes evenly spaced in the logarithm and finds an interval by arithmetic: FindInterval
 * takes the logarithm of the energy, scales it to a fractional index and lets IntervalNear correct
 * the rounding.
 */
#include "zqxrays/binding/tables/PhysicsLogVector.hh"

#include "zqxrays/binding/support/Exception.hh"

#include <cmath>
#include <sstream>

ZqPhysicsLogVector::ZqPhysicsLogVector(double emin, double emax, std::size_t nbin) {
  // Written as a negated conjunction so that a NaN limit, for which every comparison is false, is
  // refused too.
  if (!(emin > 0.0 && emax > emin && nbin >= 1)) {
    std::ostringstream text;
    text << "A log vector needs 0 < emin < emax and at least one bin; got emin = " << emin
         << ", emax = " << emax << ", nbin = " << nbin << ". The vector is left empty.";
    ZqException("ZqPhysicsLogVector::ZqPhysicsLogVector", "phys004", JustWarning, text.str());
    return;
  }
  fLogEmin = std::log(emin);
  // The difference of the logarithms where emax / emin exceeds the double range.
  const double ratio = emax / emin;
  const double logSpan = std::isfinite(ratio) ? std::log(ratio) : std::log(emax) - fLogEmin;
  const double logWidth = logSpan / static_cast<double>(nbin);
  fInverseLogBinWidth = 1.0 / logWidth;
  fEnergies.resize(nbin + 1);
  fValues.assign(nbin + 1, 0.0);
  for (std::size_t i = 0; i <= nbin; ++i) {
    const double logStep = logWidth * static_cast<double>(i);
    const double energy = emin * std::exp(logStep);
    // exp alone may overflow where emin times it would not.
    fEnergies[i] = std::isfinite(energy) ? energy : std::exp(fLogEmin + logStep);
  }
  // exp and log round, so both ends are set exactly; otherwise a lookup at emin or emax could fall
  // outside the nodes.
  fEnergies.front() = emin;
  fEnergies.back() = emax;
}

std::size_t ZqPhysicsLogVector::FindInterval(double energy) const {
  // With 3 bins from 1 to 1000, an energy of 50 gives about 1.7, hence interval 1, from 10 to 100.
  return IntervalNear((std::log(energy) - fLogEmin) * fInverseLogBinWidth, energy);
}
