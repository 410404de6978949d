#include "zqxrays/xtr/XTRVirtualStack.hh"

#include "zqxrays/xtr/VXTRenergyLoss.hh"

double ZqXTRVirtualStack::StackFactor(double energy, double gamma, double theta2) const {
  return fProcess.GetStackFactor(energy, gamma, theta2);
}

void ZqXTRVirtualStack::StackFactors(double energy, double gamma, const double* theta2,
                                     double* factors, std::size_t count) const {
  fProcess.GetStackFactors(energy, gamma, theta2, factors, count);
}

double ZqXTRVirtualStack::Spectrum(double energy, double gamma, double maxAngle2) const {
  fProcess.fGamma = gamma;
  fProcess.fTableMaxAngle2 = maxAngle2;
  return fProcess.SpectralXTRdEdx(energy);
}
