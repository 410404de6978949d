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

#include "xtr/VXTRenergyLoss.hh"

class ZqRegularXTRadiator : public ZqVXTRenergyLoss {
public:
  ZqRegularXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                      const ZqMaterial* gasMat, double a, double b, int n,
                      const ZqString& processName = "RegularXTRadiator");
  ~ZqRegularXTRadiator() override = default;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  double SpectralXTRdEdx(double energy) override;

  // Sum over `modes` interference orders of a regular stack at the radiator's
  // fGamma, from the lowest order emitted at a real angle:
  //   (c1 + c2)^2 / E * sum_k sin^2(pi tp (k + c2) / (tp + tg)) |k - m| / ((k - c1)^2 (k + c2)^2)
  // with c1,2 = t(p,g) (wp^2 - wg^2) / (4 pi hbar c E) and m the real order of
  // emission at theta = 0. For N transparent periods the photon number
  // spectrum (over fCofTR) is 4 N times this. At verbosity above 2 the modes
  // are printed when `printModes` is set. Shared by the four regular radiators.
  static double DiscreteModeSum(const ZqVXTRenergyLoss& radiator, double energy, int modes,
                                bool printModes);

  // Amplitude damping of the whole stack, exp(-N (mu_p tp + mu_g tg) / 2).
  static double StackDamping(const ZqVXTRenergyLoss& radiator, double energy);
};
