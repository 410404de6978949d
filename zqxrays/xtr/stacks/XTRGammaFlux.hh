// The stack model of a gamma-distributed radiator (foam or fibres, the layers
// of ZqXTRGammaStack) seen from its exit: the XTR flux that leaves the stack, with the absorption
// along the rest of it. With the mean intensity transmissions Qp = (1 + mu_p tp /
// alpha_p)^-alpha_p, Qg likewise, Q = Qp Qg, G = (1 - Q^N) / (1 - Q) and the
// gamma layer factors Hp, Hg, H = Hp Hg:
//   X1 = ((1 + Qp) / 2 (1 + H) - Hp - Qp Hg) / (1 - H),
//   X2 = (Qp - Hp)(1 - Hp) Hg / (1 - H) / (Q - H),
//   2 Re(F (G X1 + (Q^N - H^N) X2)).
// The spectrum is the angular integral.
#pragma once

#include "zqxrays/xtr/stacks/XTRGammaStack.hh"

class ZqXTRGammaFlux : public ZqXTRGammaStack {
public:
  using ZqXTRGammaStack::ZqXTRGammaStack;

  double StackFactor(double energy, double gamma, double theta2) const override;
  void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                    std::size_t count) const override;
};
