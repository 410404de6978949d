#include "zqxrays/app/reports/PeriodicStackYield.hh"

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/host/transport/XrayCrossSections.hh"

#include <CLHEP/Units/PhysicalConstants.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr int kPointsPerResonance = 4; // theta^2 nodes across the narrowest resonance
// At most this many theta^2 nodes per photon energy: reached only where the
// yield is negligible (low Lorentz factors at high photon energies, where the
// resonances are densest), which are then sampled more coarsely.
constexpr int kMaxAngleNodes = 100001;
constexpr double kAngleReach = 20.0; // theta^2 limit in units of 1/gamma^2 + wp^2/E^2
constexpr int kEnergyNodes = 81;     // log-spaced photon energies (odd, for Simpson)

// Simpson's rule over n (odd) equally spaced nodes of width h.
template <class F> double Simpson(F f, double from, double h, int n) {
  double sum = f(from) + f(from + h * (n - 1));
  for (int i = 1; i < n - 1; ++i) {
    sum += (i % 2 == 1 ? 4.0 : 2.0) * f(from + h * i);
  }
  return sum * h / 3.0;
}

} // namespace

ZqPeriodicStackYield::ZqPeriodicStackYield(const ZqMaterial& plate, const ZqMaterial& gas,
                                           double plateThickness, double gasThickness, int plates,
                                           bool absorption)
    : fPlateData(plate), fGasData(gas), fPlateThickness(plateThickness),
      fGasThickness(gasThickness), fPlates(plates), fAbsorption(absorption) {
  // wp^2 = 4 pi n_e r_e (hbar c)^2
  const double cof = 4.0 * CLHEP::pi * CLHEP::classic_electr_radius * CLHEP::hbarc * CLHEP::hbarc;
  fPlatePlasma2 = cof * plate.GetElectronDensity();
  fGasPlasma2 = cof * gas.GetElectronDensity();
}

double ZqPeriodicStackYield::PlateDepth(double energy) const {
  return fAbsorption ? fPlateData.Coefficient(ZqXrayCrossSections::kPhoto, energy) * fPlateThickness
                     : 0.0;
}

double ZqPeriodicStackYield::GasDepth(double energy) const {
  return fAbsorption ? fGasData.Coefficient(ZqXrayCrossSections::kPhoto, energy) * fGasThickness
                     : 0.0;
}

ZqPeriodicStackYield::AtEnergy ZqPeriodicStackYield::Prepare(double energy) const {
  const double sPlate = PlateDepth(energy);
  const double sGas = GasDepth(energy);
  return {energy, std::exp(-0.5 * sGas), std::exp(-0.5 * sPlate), 0.5 * (sPlate + sGas)};
}

double ZqPeriodicStackYield::AngularDensity(double energy, double theta2, double gamma) const {
  return Density(Prepare(energy), theta2, gamma);
}

double ZqPeriodicStackYield::Density(const AtEnergy& at, double theta2, double gamma) const {
  const double energy = at.energy;
  const double inverse = 1.0 / (gamma * gamma) + theta2;
  const double e2 = energy * energy;
  const double plateTerm = inverse + fPlatePlasma2 / e2;
  const double gasTerm = inverse + fGasPlasma2 / e2;
  const double difference = 1.0 / plateTerm - 1.0 / gasTerm;
  const double k = energy / (2.0 * CLHEP::hbarc);
  const double phiPlate = k * plateTerm * fPlateThickness;
  const double phase = phiPlate + k * gasTerm * fGasThickness;
  const std::complex<double> period =
      at.gasTransmission * (at.plateTransmission - std::polar(1.0, phiPlate));
  // The sum over the periods behind, sum_(j<N) r^j with r = e^(-i Phi - s/2),
  // as the geometric series it is.
  const std::complex<double> r = std::polar(std::exp(-at.periodDamping), -phase);
  const std::complex<double> rN =
      std::polar(std::exp(-fPlates * at.periodDamping), -fPlates * phase);
  const std::complex<double> periods =
      std::norm(1.0 - r) > 1e-24 ? (1.0 - rN) / (1.0 - r) : std::complex<double>(fPlates, 0.0);
  return CLHEP::fine_structure_const / (CLHEP::pi * energy) * theta2 * difference * difference *
         std::norm(period * periods);
}

double ZqPeriodicStackYield::SpectralDensity(double energy, double gamma) const {
  const double reach = kAngleReach * (1.0 / (gamma * gamma) + fPlatePlasma2 / (energy * energy));
  // Resonances of the period phase are 2 pi / (N_eff dPhi/dtheta^2) wide, with
  // N_eff the periods that absorption leaves (at least 1, at most N).
  const double rate = energy / (2.0 * CLHEP::hbarc) * (fPlateThickness + fGasThickness);
  const AtEnergy at = Prepare(energy);
  const double s = 2.0 * at.periodDamping;
  const double periods = std::clamp(s > 0.0 ? 4.0 / s : fPlates, 1.0, double(fPlates));
  const double width = 2.0 * CLHEP::pi / (rate * periods);
  const double wanted = std::ceil(reach / width * kPointsPerResonance / 2.0);
  const int n = std::clamp(2 * static_cast<int>(std::min(wanted, 1e9)) + 1, 201, kMaxAngleNodes);
  return Simpson([&](double t2) { return Density(at, t2, gamma); }, 0.0, reach / (n - 1), n);
}

double ZqPeriodicStackYield::Photons(double gamma, double eMin, double eMax) const {
  const double h = std::log(eMax / eMin) / (kEnergyNodes - 1);
  return Simpson(
      [&](double logE) {
        const double energy = std::exp(logE);
        return energy * SpectralDensity(energy, gamma);
      },
      std::log(eMin), h, kEnergyNodes);
}
