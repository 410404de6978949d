// What the XTR tables need of a radiator: its stack model. For a photon of
// energy E (MeV) at the squared angle theta2 (rad^2) from a particle of
// Lorentz factor gamma:
// - StackFactor: the spectral-angular XTR density of one crossing of the whole
//   stack over alpha/pi, per MeV and per unit theta2 (it may be negative);
// - StackFactors: the same for many squared angles at one energy and Lorentz
//   factor, equal to StackFactor to rounding (the table builds evaluate all
//   quadrature nodes of an angular integral at once);
// - Spectrum: the photon-number spectrum over alpha/pi (1/MeV), the stack
//   factor clipped at 0 and integrated over theta2 from 0 to maxAngle2 unless
//   the model knows a closed form.
// A model emits nothing and keeps no state: every operation depends on its
// arguments and the model's parameters only, so the builds call it from
// several threads at once. The radiator kinds each have one; a model that
// cannot be shared among threads says so (SharedByThreads), and its tables are
// built on one thread.
#pragma once

#include <cstddef>

class ZqXTRStackModel {
public:
  virtual ~ZqXTRStackModel() = default;

  virtual double StackFactor(double energy, double gamma, double theta2) const = 0;
  // The default calls StackFactor for each angle.
  virtual void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                            std::size_t count) const;
  // The default is AngularIntegral.
  virtual double Spectrum(double energy, double gamma, double maxAngle2) const;
  virtual bool SharedByThreads() const { return true; }

  // The clipped stack factor of `model` integrated over theta2 from 0 to
  // maxAngle2: 96-point Gauss-Legendre rules on the intervals between 0, 0.01,
  // 0.02, 0.05, 0.1, 0.2, 0.5 and 1 times maxAngle2 (finer at small angles,
  // where the density peaks near 1/gamma^2), all 672 nodes in one StackFactors
  // call.
  static double AngularIntegral(const ZqXTRStackModel& model, double energy, double gamma,
                                double maxAngle2);
};
