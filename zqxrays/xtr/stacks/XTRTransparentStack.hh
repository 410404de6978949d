// The stack model of a regular stack taken as transparent between its layers,
// photons counted where they are produced. With r = exp(-mu_p tp / 2),
// t = exp(-mu_g tg / 2), the regular layer factors Hp, Hg, H = Hp Hg,
// u = 1 / |1 - H|^2 and D = (r t)^N:
//   2 Re(F (N (1 - Hp)(1 - Hg) conj(1 - H) u
//           + (1 - D) Hg (1 - Hp)^2 conj(1 - H)^2 u^2)),
// the gamma stack factor's form with regular layers and |H|^N for H^N. The
// spectrum sums 50 discrete interference modes (ZqXTRResonances) without
// absorption: 4 N ModeSum, printing its modes at verbosity above 2.
#pragma once

#include "zqxrays/xtr/stacks/XTRMedia.hh"
#include "zqxrays/xtr/stacks/XTRResonances.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"

class ZqXTRTransparentStack : public ZqXTRStackModel {
public:
  ZqXTRTransparentStack(const ZqXTRMedia& media, double plateThickness, double gasThickness,
                        int plateCount, int verbose);

  double StackFactor(double energy, double gamma, double theta2) const override;
  double Spectrum(double energy, double gamma, double maxAngle2) const override;

protected:
  ZqXTRMedia fMedia;
  double fPlateThickness; // mm
  double fGasThickness;   // mm
  int fPlateCount;
  ZqXTRResonances fResonances;
};
