// Photo-absorption of a material as a piecewise four-term power series in the
// photon energy E: on each energy interval, coefficients a1..a4 such that
//   mu(E) = a1/E + a2/E^2 + a3/E^3 + a4/E^4
// is the linear photo-absorption coefficient in 1/mm (E in MeV, a_k in MeV^k/mm).
// The intervals are fitted once, at construction, to xraylib's photo-absorption
// cross sections, with the absorption edges of the material's elements as nodes;
// a fetch then makes no library call and allocates nothing, and changes
// nothing, so any number of threads may fetch at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ZqMaterial;

class ZqSandiaTable {
public:
  // Energy range of xraylib's photo-absorption data for every element (MeV).
  static constexpr double kMinEnergy = 1.0e-4; // 0.1 keV
  static constexpr double kMaxEnergy = 0.8;    // 800 keV

  explicit ZqSandiaTable(const ZqMaterial& material);

  // The four coefficients a1..a4 for a photon energy (MeV). Outside
  // [kMinEnergy, kMaxEnergy) the absorption is extrapolated as a single power of
  // E that joins the end of the table continuously.
  const double* GetSandiaCofForMaterial(double energy) const;
  // The linear photo-absorption coefficient mu(E) in 1/mm from those coefficients.
  double GetLinearAbsorption(double energy) const;

  std::size_t GetNumberOfIntervals() const { return fCoefficients.size(); }
  // Lower energy of an interval (MeV); the last node closes the table at kMaxEnergy.
  double GetIntervalEnergy(std::size_t i) const { return fNodeEnergy[i]; }

  using Coefficients = std::array<double, 4>;

private:
  std::vector<double> fNodeEnergy;         // interval bounds, increasing, n + 1 entries
  std::vector<Coefficients> fCoefficients; // one set per interval
  Coefficients fLowTail{};                 // below kMinEnergy
  Coefficients fHighTail{};                // from kMaxEnergy on
  // First interval of each bin of a logarithmic energy index taken from the
  // bits of the double (exponent and leading mantissa bits).
  std::vector<std::uint32_t> fFirstInterval;
  std::uint64_t fFirstKey = 0;
};
