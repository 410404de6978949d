// The stack model of N plates and N gas gaps of fixed thicknesses seen from the
// exit: the XTR flux that leaves the stack, with absorption. With the
// intensity transmissions Qp = exp(-mu_p tp), Qg, Q = Qp Qg, the regular layer
// factors Hp, Hg, H = Hp Hg, the phases phi_p,g = t(p,g) / Z(p,g) and
// G = (1 - Q^N) / (1 - Q):
//   Re(F) A / |1 - H|^2 + 2 Re(F (Q^N - H^N) V) / (|1 - H|^2 |Q - H|^2),
//   A = (1 - Qp)(1 + Qp - 2 sqrt(Qp) cos phi_p) G,
//   V = conj(Q - H) conj(1 - H) (Qp - Hp)(1 - Hp) Hg.
// The spectrum sums 50 discrete interference modes (ZqXTRResonances) with the
// damping d of the whole stack: (d - 1 + 2 N) d 2 ModeSum. At verbosity above
// 2 it prints d and its modes.
#pragma once

#include "zqxrays/xtr/stacks/XTRMedia.hh"
#include "zqxrays/xtr/stacks/XTRResonances.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"

class ZqXTRRegularFlux : public ZqXTRStackModel {
public:
  ZqXTRRegularFlux(const ZqXTRMedia& media, double plateThickness, double gasThickness,
                   int plateCount, int verbose);

  double StackFactor(double energy, double gamma, double theta2) const override;
  double Spectrum(double energy, double gamma, double maxAngle2) const override;

private:
  ZqXTRMedia fMedia;
  double fPlateThickness; // mm
  double fGasThickness;   // mm
  int fPlateCount;
  ZqXTRResonances fResonances;
  int fVerbose;
};
