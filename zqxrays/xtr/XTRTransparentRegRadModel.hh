// Regular radiator treated as transparent to its own XTR, as a model: photons
// start at the envelope's exit, and the photon number spectrum sums 20
// discrete modes per period weighted by the geometric series of the
// transmissions of the periods behind (optionally with Compton attenuation).
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRTransparentRegRadModel : public ZqVXTRenergyLoss {
public:
  ZqXTRTransparentRegRadModel(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                              const ZqMaterial* gasMat, double a, double b, int n,
                              const ZqString& processName = "TranspRegXTRmodel");
  ~ZqXTRTransparentRegRadModel() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  using ZqVXTRenergyLoss::SpectralXTRdEdx;
  double SpectralXTRdEdx(double energy, double gamma, double maxAngle2) const override;

protected:
  ZqXTRTransparentRegRadModel(const ZqXTRTransparentRegRadModel& master) =
      default; // a worker instance
};
