// XTR radiator of foils or fibres in gas whose plate and gap thicknesses are
// gamma-distributed around their means (shape parameters alpha_p and alpha_g),
// photons counted where they are produced. Only the stack factor differs from
// the base; the photon number spectrum is the base's angular integral.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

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

  // Stack factor of n plates (mean thickness tp) and n gaps (tg) with gamma
  // layer factors Hp, Hg (H = Hp Hg) and the single-interface factor F:
  //   2 Re(F (n (1 - Hp)(1 - Hg) / (1 - H) + (1 - Hp)^2 Hg (1 - H^n) / (1 - H)^2)).
  // The media come from the radiator; shared with the regular radiator, which
  // uses large shape parameters.
  static double GammaStackFactor(const ZqVXTRenergyLoss& radiator, double tp, double tg, int n,
                                 double alphaPlate, double alphaGas, double energy, double gamma,
                                 double varAngle);
  // The same for `count` squared angles at one energy and Lorentz factor.
  static void GammaStackFactors(const ZqVXTRenergyLoss& radiator, double tp, double tg, int n,
                                double alphaPlate, double alphaGas, double energy, double gamma,
                                const double* varAngles, double* factors, std::size_t count);

protected:
  ZqGammaXTRadiator(const ZqGammaXTRadiator& master) = default; // a worker instance
};
