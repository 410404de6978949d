// Regular radiator (N plates, N gaps of fixed thicknesses) as a model: the XTR
// flux that leaves the stack, with the intensity absorbed along the rest of
// the stack, its photons starting at the envelope's exit. The photon number
// spectrum is the discrete-mode sum of a regular stack, damped by absorption.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRRegularRadModel : public ZqVXTRenergyLoss {
public:
  ZqXTRRegularRadModel(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                       const ZqMaterial* gasMat, double a, double b, int n,
                       const ZqString& processName = "RegularXTRmodel");
  ~ZqXTRRegularRadModel() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  using ZqVXTRenergyLoss::SpectralXTRdEdx;
  double SpectralXTRdEdx(double energy, double gamma, double maxAngle2) const override;

protected:
  ZqXTRRegularRadModel(const ZqXTRRegularRadModel& master) = default; // a worker instance
};
