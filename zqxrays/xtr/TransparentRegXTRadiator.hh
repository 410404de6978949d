// Regular radiator (N plates, N gaps of fixed thicknesses) treated as
// transparent to its own XTR: the stack factor keeps the absorption of each
// layer in the interference of neighbouring periods but not along the stack,
// and the photon number spectrum is the undamped discrete-mode sum.
// Photons are counted where they are produced.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqTransparentRegXTRadiator : public ZqVXTRenergyLoss {
public:
  ZqTransparentRegXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                             const ZqMaterial* gasMat, double a, double b, int n,
                             const ZqString& processName = "TranspRegXTRadiator");
  ~ZqTransparentRegXTRadiator() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  using ZqVXTRenergyLoss::SpectralXTRdEdx;
  double SpectralXTRdEdx(double energy, double gamma, double maxAngle2) const override;

  // Stack factor of n regular periods (plate tp, gap tg) with regular layer
  // factors Hp = r e^(-i phi_p), Hg = t e^(-i phi_g), H = Hp Hg:
  //   2 Re(F (n (1 - Hp)(1 - Hg) / (1 - H) + (1 - |H|^n) Hg (1 - Hp)^2 / (1 - H)^2)),
  // the gamma stack factor's form with |H|^n in place of H^n. Shared with
  // the transparent model.
  static double TransparentStackFactor(const ZqVXTRenergyLoss& radiator, double tp, double tg,
                                       int n, double energy, double gamma, double varAngle);

protected:
  ZqTransparentRegXTRadiator(const ZqTransparentRegXTRadiator& master) =
      default; // a worker instance
};
