#include "zqxrays/xtr/stacks/XTRSingleInterface.hh"

#include <vector>

double ZqXTRSingleInterface::StackFactor(double energy, double gamma, double theta2) const {
  return fMedia.OneInterface(energy, gamma, theta2).real();
}

void ZqXTRSingleInterface::StackFactors(double energy, double gamma, const double* theta2,
                                        double* factors, std::size_t count) const {
  std::vector<double> zonePlate(count);
  std::vector<double> zoneGas(count);
  std::vector<double> im(count);
  ZqXTRMedia::FormationZones(energy, gamma, fMedia.PlatePlasmaEnergy2(), theta2, zonePlate.data(),
                             count);
  ZqXTRMedia::FormationZones(energy, gamma, fMedia.GasPlasmaEnergy2(), theta2, zoneGas.data(),
                             count);
  ZqXTRMedia::OneInterfaceFactors(energy, theta2, zonePlate.data(), zoneGas.data(),
                                  fMedia.PlateAbsorption(energy), fMedia.GasAbsorption(energy),
                                  factors, im.data(), count);
}
