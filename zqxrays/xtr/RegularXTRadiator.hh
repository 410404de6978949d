// XTR radiator of N plates and N gas gaps of fixed thicknesses, photons counted
// where they are produced.
//
// The stack factor is the gamma-distributed one with very large shape
// parameters (10000 for the plates, 1000 for the gaps), which is close to the
// regular stack's while keeping the absorption inside each layer. The photon
// number spectrum replaces the angular integral by the sum over the discrete
// interference modes of a regular stack, damped by the absorption of the
// whole stack. Its stack model is ZqXTRRegularStack.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRRegularStack;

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
  double SpectralXTRdEdx(double energy) override;

protected:
  ZqRegularXTRadiator(const ZqRegularXTRadiator& master) = default; // a worker instance
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
  std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const override;

private:
  ZqXTRRegularStack Stack() const;
};
