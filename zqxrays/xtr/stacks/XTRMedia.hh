// The optics of an XTR radiator's two media, plate and gas, for a photon of
// energy E emitted at the squared angle theta2 (rad^2) by a particle of Lorentz
// factor gamma: formation zones, photo-absorption, Compton attenuation and the
// single-interface factor built on them. A small value, copied into each stack
// model; every operation depends on its arguments and the media only.
//
// Formation zone of a medium of squared plasma energy wp2 (MeV^2):
//   Z = (2 hbar c / E) / (1/gamma^2 + theta2 + wp2 / E^2)   (mm),
// and its complex form with the absorption mu (1/mm) within half of it:
//   h / (1 - i h mu), h = Z / 2.
// Single-interface factor: (theta2 E / (hbar c)^2) (Zp - Zg)^2 (1/MeV), with
// the complex zones of plate and gas.
#pragma once

#include <complex>
#include <cstddef>

class ZqMaterial;
class ZqSandiaTable;

class ZqXTRMedia {
public:
  ZqXTRMedia(const ZqMaterial& plate, const ZqMaterial& gas, double platePlasmaEnergy2,
             double gasPlasmaEnergy2, const ZqSandiaTable& plateAbsorption,
             const ZqSandiaTable& gasAbsorption);

  double PlatePlasmaEnergy2() const { return fPlatePlasmaEnergy2; } // MeV^2
  double GasPlasmaEnergy2() const { return fGasPlasmaEnergy2; }     // MeV^2

  double PlateFormationZone(double energy, double gamma, double theta2) const;
  double GasFormationZone(double energy, double gamma, double theta2) const;
  std::complex<double> PlateComplexZone(double energy, double gamma, double theta2) const;
  std::complex<double> GasComplexZone(double energy, double gamma, double theta2) const;
  double PlateAbsorption(double energy) const; // linear photo-absorption, 1/mm
  double GasAbsorption(double energy) const;
  double PlateCompton(double energy) const; // Compton attenuation, 1/mm
  double GasCompton(double energy) const;
  std::complex<double> OneInterface(double energy, double gamma, double theta2) const;

  // The rules, for any medium.
  static double FormationZone(double energy, double gamma, double theta2, double plasmaEnergy2);
  static std::complex<double> ComplexFormationZone(double zone, double mu);
  // a1/E + a2/E^2 + a3/E^3 + a4/E^4 from the table's coefficients at E (1/mm).
  static double SandiaLinearAbsorption(const ZqSandiaTable& table, double energy);
  // Empirical Compton cross-section per atom (mm^2); 0 outside its domain.
  static double ComptonPerAtom(double energy, double Z);
  // The mean cross-section per electron of the material's elements (each
  // listed element once) times its electron density (1/mm).
  static double ComptonAttenuation(const ZqMaterial& material, double energy);

  // Batched forms of the rules for `count` squared angles at one energy and
  // Lorentz factor, with the same arithmetic: zones (mm); complex zones as
  // real and imaginary parts; the plate and gas zones and the single-interface
  // factor at those angles with the absorption coefficients muPlate and muGas
  // (1/mm); the factor's real parts alone.
  static void FormationZones(double energy, double gamma, double plasmaEnergy2,
                             const double* theta2, double* zones, std::size_t count);
  static void ComplexFormationZones(const double* zones, double mu, double* re, double* im,
                                    std::size_t count);
  void ZonesAndOneInterface(double energy, double gamma, const double* theta2, double muPlate,
                            double muGas, double* zonePlate, double* zoneGas, double* re,
                            double* im, std::size_t count) const;
  void OneInterfaceRealParts(double energy, double gamma, const double* theta2, double muPlate,
                             double muGas, double* re, std::size_t count) const;

private:
  const ZqMaterial* fPlate;
  const ZqMaterial* fGas;
  double fPlatePlasmaEnergy2;
  double fGasPlasmaEnergy2;
  const ZqSandiaTable* fPlateAbsorption;
  const ZqSandiaTable* fGasAbsorption;
};
