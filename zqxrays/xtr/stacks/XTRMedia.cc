#include "zqxrays/xtr/stacks/XTRMedia.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/SandiaTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/VectorForms.hh"

#include <algorithm>
#include <cmath>

namespace {
using ZqPhysicalConstants::kElectronMass;
using ZqPhysicalConstants::kHbarc;
constexpr double k2Hbarc = 2.0 * kHbarc; // MeV mm
} // namespace

ZqXTRMedia::ZqXTRMedia(const ZqMaterial& plate, const ZqMaterial& gas, double platePlasmaEnergy2,
                       double gasPlasmaEnergy2, const ZqSandiaTable& plateAbsorption,
                       const ZqSandiaTable& gasAbsorption)
    : fPlate(&plate), fGas(&gas), fPlatePlasmaEnergy2(platePlasmaEnergy2),
      fGasPlasmaEnergy2(gasPlasmaEnergy2), fPlateAbsorption(&plateAbsorption),
      fGasAbsorption(&gasAbsorption) {}

double ZqXTRMedia::FormationZone(double energy, double gamma, double theta2, double plasmaEnergy2) {
  return (k2Hbarc / energy) / ((1.0 / gamma) / gamma + theta2 + (plasmaEnergy2 / energy) / energy);
}

std::complex<double> ZqXTRMedia::ComplexFormationZone(double zone, double mu) {
  // Half the zone, damped by absorption within it: h / (1 - i x), x = h mu.
  const double h = 0.5 * zone;
  const double x = h * mu;
  return {h / (1.0 + x * x), x * h / (1.0 + x * x)};
}

double ZqXTRMedia::SandiaLinearAbsorption(const ZqSandiaTable& table, double energy) {
  const double* c = table.GetSandiaCofForMaterial(energy);
  const double e2 = energy * energy;
  return c[0] / energy + c[1] / e2 + c[2] / (e2 * energy) + c[3] / (e2 * e2);
}

double ZqXTRMedia::PlateFormationZone(double energy, double gamma, double theta2) const {
  return FormationZone(energy, gamma, theta2, fPlatePlasmaEnergy2);
}

double ZqXTRMedia::GasFormationZone(double energy, double gamma, double theta2) const {
  return FormationZone(energy, gamma, theta2, fGasPlasmaEnergy2);
}

std::complex<double> ZqXTRMedia::PlateComplexZone(double energy, double gamma,
                                                  double theta2) const {
  return ComplexFormationZone(PlateFormationZone(energy, gamma, theta2), PlateAbsorption(energy));
}

std::complex<double> ZqXTRMedia::GasComplexZone(double energy, double gamma, double theta2) const {
  return ComplexFormationZone(GasFormationZone(energy, gamma, theta2), GasAbsorption(energy));
}

double ZqXTRMedia::PlateAbsorption(double energy) const {
  return SandiaLinearAbsorption(*fPlateAbsorption, energy);
}

double ZqXTRMedia::GasAbsorption(double energy) const {
  return SandiaLinearAbsorption(*fGasAbsorption, energy);
}

double ZqXTRMedia::PlateCompton(double energy) const {
  return ComptonAttenuation(*fPlate, energy);
}

double ZqXTRMedia::GasCompton(double energy) const {
  return ComptonAttenuation(*fGas, energy);
}

std::complex<double> ZqXTRMedia::OneInterface(double energy, double gamma, double theta2) const {
  const std::complex<double> d =
      PlateComplexZone(energy, gamma, theta2) - GasComplexZone(energy, gamma, theta2);
  const double factor = theta2 * energy / kHbarc / kHbarc;
  return {factor * (d.real() * d.real() - d.imag() * d.imag()),
          factor * (2.0 * d.real() * d.imag())};
}

double ZqXTRMedia::ComptonPerAtom(double energy, double Z) {
  if (Z < 0.9999 || energy < 1.0e-4 || energy > 1.0e5 / Z) {
    return 0.0;
  }
  // Below T0 the fit is replaced by a smooth extrapolation that joins it at T0.
  const double t0 = Z < 1.5 ? 0.04 : 0.015; // MeV
  // Coefficients in mm^2 (1 barn = 1e-22 mm^2).
  const double p1 = Z * (2.7965e-23 + 1.9756e-27 * Z - 3.9177999999999994e-29 * Z * Z);
  const double p2 = Z * (-1.8299999999999997e-23 - 1.0205e-24 * Z + 6.824099999999999e-27 * Z * Z);
  const double p3 = Z * (6.7527e-22 - 7.3913e-24 * Z + 6.0479999999999996e-27 * Z * Z);
  const double p4 = Z * (-1.9797999999999997e-21 + 2.7078999999999996e-24 * Z + 3.0274e-26 * Z * Z);
  const auto sigma = [&](double x) {
    return p1 * std::log(1.0 + 2.0 * x) / x +
           (p2 + p3 * x + p4 * x * x) / (1.0 + 20.0 * x + 230.0 * x * x + 440.0 * x * x * x);
  };
  const double x = std::max(energy, t0) / kElectronMass;
  const double s0 = sigma(x);
  if (energy >= t0) {
    return s0;
  }
  const double s1 = sigma((t0 + 0.001) / kElectronMass); // 1 keV above T0
  const double y = std::log(energy / t0);
  const double c1 = -t0 * (s1 - s0) / (0.001 * s0);
  const double c2 = Z > 1.5 ? 0.375 - 0.0556 * std::log(Z) : 0.15;
  return s0 * std::exp(-y * (c1 + c2 * y));
}

double ZqXTRMedia::ComptonAttenuation(const ZqMaterial& material, double energy) {
  double sumZ = 0.0;
  double sumSigma = 0.0;
  for (const ZqElement* element : material.GetElementVector()) {
    sumZ += element->GetZ();
    sumSigma += ComptonPerAtom(energy, element->GetZ());
  }
  return sumSigma / sumZ * material.GetElectronDensity();
}

namespace {
// FormationZone at one energy and Lorentz factor with its energy-only terms
// taken out, summed in the same order.
struct ZoneRule {
  ZoneRule(double energy, double gamma, double plasmaEnergy2)
      : numerator(k2Hbarc / energy), inverseGamma2((1.0 / gamma) / gamma),
        plasmaTerm((plasmaEnergy2 / energy) / energy) {}
  double operator()(double theta2) const {
    return numerator / (inverseGamma2 + theta2 + plasmaTerm);
  }
  double numerator;
  double inverseGamma2;
  double plasmaTerm;
};

// OneInterface from the plate and gas zones at theta2, with its arithmetic.
inline void OneInterfaceAt(double energy, double theta2, double zonePlate, double zoneGas,
                           double muPlate, double muGas, double& re, double& im) {
  const double hp = 0.5 * zonePlate;
  const double xp = hp * muPlate;
  const double hg = 0.5 * zoneGas;
  const double xg = hg * muGas;
  const double dr = hp / (1.0 + xp * xp) - hg / (1.0 + xg * xg);
  const double di = xp * hp / (1.0 + xp * xp) - xg * hg / (1.0 + xg * xg);
  const double factor = theta2 * energy / kHbarc / kHbarc;
  re = factor * (dr * dr - di * di);
  im = factor * (2.0 * dr * di);
}
} // namespace

void ZqXTRMedia::FormationZones(double energy, double gamma, double plasmaEnergy2,
                                const double* theta2, double* zones, std::size_t count) {
  ZqVectorKernel([=] {
    const ZoneRule zone(energy, gamma, plasmaEnergy2);
    for (std::size_t i = 0; i < count; ++i) {
      zones[i] = zone(theta2[i]);
    }
  });
}

void ZqXTRMedia::ComplexFormationZones(const double* zones, double mu, double* re, double* im,
                                       std::size_t count) {
  ZqVectorKernel([=] {
    for (std::size_t i = 0; i < count; ++i) {
      const double h = 0.5 * zones[i];
      const double x = h * mu;
      re[i] = h / (1.0 + x * x);
      im[i] = x * h / (1.0 + x * x);
    }
  });
}

namespace {
// The zones and the single-interface factor at the angles, all of them stored
// or (kRealOnly) the factor's real parts alone.
template <bool kRealOnly>
void OneInterfaceLoop(double energy, double gamma, double platePlasma2, double gasPlasma2,
                      const double* theta2, double muPlate, double muGas, double* zonePlate,
                      double* zoneGas, double* re, double* im, std::size_t count) {
  ZqVectorKernel([=] {
    const ZoneRule plate(energy, gamma, platePlasma2);
    const ZoneRule gas(energy, gamma, gasPlasma2);
    for (std::size_t i = 0; i < count; ++i) {
      const double zp = plate(theta2[i]);
      const double zg = gas(theta2[i]);
      double imaginary;
      OneInterfaceAt(energy, theta2[i], zp, zg, muPlate, muGas, re[i], imaginary);
      if constexpr (!kRealOnly) {
        zonePlate[i] = zp;
        zoneGas[i] = zg;
        im[i] = imaginary;
      }
    }
  });
}
} // namespace

void ZqXTRMedia::ZonesAndOneInterface(double energy, double gamma, const double* theta2,
                                      double muPlate, double muGas, double* zonePlate,
                                      double* zoneGas, double* re, double* im,
                                      std::size_t count) const {
  OneInterfaceLoop<false>(energy, gamma, fPlatePlasmaEnergy2, fGasPlasmaEnergy2, theta2, muPlate,
                          muGas, zonePlate, zoneGas, re, im, count);
}

void ZqXTRMedia::OneInterfaceRealParts(double energy, double gamma, const double* theta2,
                                       double muPlate, double muGas, double* re,
                                       std::size_t count) const {
  OneInterfaceLoop<true>(energy, gamma, fPlatePlasmaEnergy2, fGasPlasmaEnergy2, theta2, muPlate,
                         muGas, nullptr, nullptr, re, nullptr, count);
}
