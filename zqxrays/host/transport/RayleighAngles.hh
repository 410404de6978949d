// The scattering angle of Rayleigh (coherent) scattering of an X-ray photon
// off an atom of atomic number Z, from the differential cross section
// (1 + cos^2 theta) / 2 times the squared atomic form factor F(x)^2 of
// xraylib (FF_Rayl), x = sin(theta / 2) / lambda the momentum transfer
// (1/Angstrom). With s = x^2, d(cos theta) = -2 lambda^2 ds, so at a photon
// energy the distribution of s over [0, s_max], s_max = (E / hc)^2, is F^2
// times the Thomson factor: s is drawn from the cumulative integral of F^2
// over s, tabulated once from 0 to the transport's highest energy, and
// accepted with the probability (1 + cos^2 theta) / 2, at least one half. No
// draw gives up, whatever the energy: the form factor's forward peak, which
// at hundreds of keV holds the photon within a few degrees, is followed to
// the node spacing of the table (1.4 % in x).
//
// Read-only once built: any number of threads may sample it at once.
#pragma once

#include <vector>

class ZqRayleighAngles {
public:
  // The table of element Z up to the photon energy `maxEnergy` (MeV).
  ZqRayleighAngles(int Z, double maxEnergy);

  // The cosine of the scattering angle of a photon of `energy` (MeV, up to
  // the table's energy), from draws of ZqFlatRandom: two per try, at most two
  // tries on average.
  double SampleCosine(double energy) const;

  // The integral of F^2 over s from 0 to s (1/Angstrom^2), the form factor
  // taken as linear in s between the table's nodes.
  double Cumulative(double s) const;

private:
  // The s at which the cumulative integral reaches `target`.
  double InverseCumulative(double target) const;

  std::vector<double> fS;          // nodes, 1/Angstrom^2, from 0
  std::vector<double> fSquared;    // F^2 at the nodes
  std::vector<double> fCumulative; // integral of F^2 from 0 to each node
};
