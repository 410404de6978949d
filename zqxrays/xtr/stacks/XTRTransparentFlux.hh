// The transparent stack (ZqXTRTransparentStack) seen from its exit: the same
// stack factor, and as spectrum 20 discrete interference modes whose photons,
// formed in period i, cross the N - i periods behind it: with the attenuation
// a = mu_p tp + mu_g tg of one period (photo-absorption, and Compton
// attenuation when included),
//   4 ModeSum (1 - exp(-N a)) / (1 - exp(-a)).
#pragma once

#include "zqxrays/xtr/stacks/XTRTransparentStack.hh"

class ZqXTRTransparentFlux : public ZqXTRTransparentStack {
public:
  ZqXTRTransparentFlux(const ZqXTRMedia& media, double plateThickness, double gasThickness,
                       int plateCount, bool includeCompton, int verbose);

  double Spectrum(double energy, double gamma, double maxAngle2) const override;

private:
  bool fIncludeCompton;
};
