// The stack model of an XTR process whose class the library does not know (a
// user's radiator, derived from a kind or from the core): its own virtual
// operations GetStackFactor, GetStackFactors and SpectralXTRdEdx. Its spectrum
// sets the process's fGamma and fTableMaxAngle2 as SpectralXTRdEdx reads them,
// so it is not shared by threads: its tables are built on one thread.
#pragma once

#include "zqxrays/xtr/stacks/XTRStackModel.hh"

class ZqVXTRenergyLoss;

class ZqXTRVirtualStack : public ZqXTRStackModel {
public:
  explicit ZqXTRVirtualStack(ZqVXTRenergyLoss& process) : fProcess(process) {}

  double StackFactor(double energy, double gamma, double theta2) const override;
  void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                    std::size_t count) const override;
  double Spectrum(double energy, double gamma, double maxAngle2) const override;
  bool SharedByThreads() const override { return false; }

private:
  ZqVXTRenergyLoss& fProcess;
};
