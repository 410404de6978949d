#include "zqxrays/xtr/stacks/XTRSingleInterface.hh"

double ZqXTRSingleInterface::StackFactor(double energy, double gamma, double theta2) const {
  return fMedia.OneInterface(energy, gamma, theta2).real();
}

void ZqXTRSingleInterface::StackFactors(double energy, double gamma, const double* theta2,
                                        double* factors, std::size_t count) const {
  fMedia.OneInterfaceRealParts(energy, gamma, theta2, fMedia.PlateAbsorption(energy),
                               fMedia.GasAbsorption(energy), factors, count);
}
