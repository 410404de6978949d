// The stack model of one interface between plate and gas without interference:
// the real part of the single-interface factor (ZqXTRMedia::OneInterface).
#pragma once

#include "zqxrays/xtr/stacks/XTRMedia.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"

class ZqXTRSingleInterface : public ZqXTRStackModel {
public:
  explicit ZqXTRSingleInterface(const ZqXTRMedia& media) : fMedia(media) {}

  double StackFactor(double energy, double gamma, double theta2) const override;
  void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                    std::size_t count) const override;

private:
  ZqXTRMedia fMedia;
};
