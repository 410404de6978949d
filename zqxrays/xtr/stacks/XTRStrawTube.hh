// The stack model of one crossing of a straw tube: a wall (the plate) of mean
// path tp, gas inside of mean path tg, both gamma-distributed with shape
// parameters alphaPlate and alphaGas, and a third medium outside. With the
// layer factors Hp, Hg, H = Hp Hg and the complex formation zones Ym, Yw, Yg of
// medium, wall and gas, a = Yw - Yg, b = Ym - Yw:
//   2 (E theta2 / (hbar c)^2) Re(a^2 (1 - Hg) + b^2 (1 - H Hp) + 2 a b Hp (1 - Hg)),
// the radiation of the medium/wall, wall/gas and gas/wall boundaries. The
// spectrum is the angular integral.
#pragma once

#include "zqxrays/xtr/stacks/XTRMedia.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"

#include <complex>

class ZqXTRStrawTube : public ZqXTRStackModel {
public:
  ZqXTRStrawTube(const ZqXTRMedia& media, double wallThickness, double gasThickness,
                 double alphaPlate, double alphaGas, double mediumPlasmaEnergy2,
                 const ZqSandiaTable& mediumAbsorption);

  double StackFactor(double energy, double gamma, double theta2) const override;
  void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                    std::size_t count) const override;

  // The medium's optics, by the rules of ZqXTRMedia.
  double MediumAbsorption(double energy) const;
  double MediumFormationZone(double energy, double gamma, double theta2) const;
  std::complex<double> MediumComplexZone(double energy, double gamma, double theta2) const;

private:
  ZqXTRMedia fMedia;
  double fWallThickness; // mm
  double fGasThickness;  // mm
  double fAlphaPlate;
  double fAlphaGas;
  double fMediumPlasmaEnergy2; // MeV^2
  const ZqSandiaTable* fMediumAbsorption;
};
