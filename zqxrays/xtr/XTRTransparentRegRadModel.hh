// Regular radiator treated as transparent to its own XTR, as a model: photons
// start at the envelope's exit, and the photon number spectrum sums 20
// discrete modes per period weighted by the geometric series of the
// transmissions of the periods behind (optionally with Compton attenuation).
// Its stack model is ZqXTRTransparentFlux.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRTransparentFlux;

class ZqXTRTransparentRegRadModel : public ZqVXTRenergyLoss {
public:
  ZqXTRTransparentRegRadModel(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                              const ZqMaterial* gasMat, double a, double b, int n,
                              const ZqString& processName = "TranspRegXTRmodel");
  ~ZqXTRTransparentRegRadModel() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  double SpectralXTRdEdx(double energy) override;

protected:
  ZqXTRTransparentRegRadModel(const ZqXTRTransparentRegRadModel& master) =
      default; // a worker instance
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
  std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const override;

private:
  ZqXTRTransparentFlux Stack() const;
};
