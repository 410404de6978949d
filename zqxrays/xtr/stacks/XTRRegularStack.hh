// The stack model of N plates and N gas gaps of fixed thicknesses, photons
// counted where they are produced: the gamma-distributed stack factor with very
// large shape parameters (close to the regular stack's, keeping the absorption
// inside each layer), and as spectrum the sum over 50 discrete interference
// modes (ZqXTRResonances) damped by the absorption of the whole stack, d:
//   (1 - d + 2 N d) 2 ModeSum.
// At verbosity above 2 the spectrum prints d and its modes.
#pragma once

#include "zqxrays/xtr/stacks/XTRGammaStack.hh"
#include "zqxrays/xtr/stacks/XTRResonances.hh"

class ZqXTRRegularStack : public ZqXTRGammaStack {
public:
  ZqXTRRegularStack(const ZqXTRMedia& media, double plateThickness, double gasThickness,
                    int plateCount, double alphaPlate, double alphaGas, int verbose);

  double Spectrum(double energy, double gamma, double maxAngle2) const override;

private:
  ZqXTRResonances fResonances;
  int fVerbose;
};
