// The stack model of N plates and N gas gaps whose thicknesses are
// gamma-distributed around their means tp and tg with shape parameters
// alphaPlate and alphaGas: with the layer factors Hp, Hg of ZqXTRLayerFactors,
// H = Hp Hg and the single-interface factor F,
//   2 Re(F (N (1 - Hp)(1 - Hg) / (1 - H) + (1 - Hp)^2 Hg (1 - H^N) / (1 - H)^2)),
// the incoherent sum over the periods plus the interference between them.
// Photons are counted where they are produced; the spectrum is the angular
// integral.
#pragma once

#include "zqxrays/xtr/stacks/XTRMedia.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"

class ZqXTRGammaStack : public ZqXTRStackModel {
public:
  ZqXTRGammaStack(const ZqXTRMedia& media, double plateThickness, double gasThickness,
                  int plateCount, double alphaPlate, double alphaGas);

  double StackFactor(double energy, double gamma, double theta2) const override;
  void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                    std::size_t count) const override;

protected:
  ZqXTRMedia fMedia;
  double fPlateThickness; // mm
  double fGasThickness;   // mm
  int fPlateCount;
  double fAlphaPlate;
  double fAlphaGas;
};
