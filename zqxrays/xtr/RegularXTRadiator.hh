// XTR radiator of N plates and N gas gaps of fixed thicknesses, photons counted
// where they are produced.
//
// The stack factor is the gamma-distributed one with very large shape
// parameters (10000 for the plates, 1000 for the gaps), which is close to the
// regular stack's while keeping the absorption inside each layer. The photon
// number spectrum replaces the angular integral by the sum over the discrete
// interference modes of a regular stack, damped by the absorption of the
// whole stack.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqRegularXTRadiator : public ZqVXTRenergyLoss {
public:
  ZqRegularXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                      const ZqMaterial* gasMat, double a, double b, int n,
                      const ZqString& processName = "RegularXTRadiator");
  ~ZqRegularXTRadiator() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  void GetStackFactors(double energy, double gamma, const double* varAngles, double* factors,
                       std::size_t count) const override;
  using ZqVXTRenergyLoss::SpectralXTRdEdx;
  double SpectralXTRdEdx(double energy, double gamma, double maxAngle2) const override;

protected:
  ZqRegularXTRadiator(const ZqRegularXTRadiator& master) = default; // a worker instance
};
