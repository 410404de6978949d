// XTR radiator of foils or fibres in gas whose plate and gap thicknesses are
// gamma-distributed around their means (shape parameters alpha_p and alpha_g),
// photons counted where they are produced. Only the stack factor differs from
// the base; the photon number spectrum is the base's angular integral. Its
// stack model is ZqXTRGammaStack.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRGammaStack;

class ZqGammaXTRadiator : public ZqVXTRenergyLoss {
public:
  ZqGammaXTRadiator(ZqLogicalVolume* anEnvelope, double alphaPlate, double alphaGas,
                    const ZqMaterial* foilMat, const ZqMaterial* gasMat, double a, double b, int n,
                    const ZqString& processName = "GammaXTRadiator");
  ~ZqGammaXTRadiator() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  void GetStackFactors(double energy, double gamma, const double* varAngles, double* factors,
                       std::size_t count) const override;

protected:
  ZqGammaXTRadiator(const ZqGammaXTRadiator& master) = default; // a worker instance
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
  std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const override;

private:
  ZqXTRGammaStack Stack() const;
};
