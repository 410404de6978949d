// Regular radiator (N plates, N gaps of fixed thicknesses) treated as
// transparent to its own XTR: the stack factor keeps the absorption of each
// layer in the interference of neighbouring periods but not along the stack,
// and the photon number spectrum is the undamped discrete-mode sum.
// Photons are counted where they are produced. Its stack model is
// ZqXTRTransparentStack.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRTransparentStack;

class ZqTransparentRegXTRadiator : public ZqVXTRenergyLoss {
public:
  ZqTransparentRegXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                             const ZqMaterial* gasMat, double a, double b, int n,
                             const ZqString& processName = "TranspRegXTRadiator");
  ~ZqTransparentRegXTRadiator() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  double SpectralXTRdEdx(double energy) override;

protected:
  ZqTransparentRegXTRadiator(const ZqTransparentRegXTRadiator& master) =
      default; // a worker instance
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
  std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const override;

private:
  ZqXTRTransparentStack Stack() const;
};
