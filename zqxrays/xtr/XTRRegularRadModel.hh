// Regular radiator (N plates, N gaps of fixed thicknesses) as a model: the XTR
// flux that leaves the stack, with the intensity absorbed along the rest of
// the stack, its photons starting at the envelope's exit. The photon number
// spectrum is the discrete-mode sum of a regular stack, damped by absorption.
// Its stack model is ZqXTRRegularFlux.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRRegularFlux;

class ZqXTRRegularRadModel : public ZqVXTRenergyLoss {
public:
  ZqXTRRegularRadModel(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                       const ZqMaterial* gasMat, double a, double b, int n,
                       const ZqString& processName = "RegularXTRmodel");
  ~ZqXTRRegularRadModel() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  double SpectralXTRdEdx(double energy) override;

protected:
  ZqXTRRegularRadModel(const ZqXTRRegularRadModel& master) = default; // a worker instance
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
  std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const override;

private:
  ZqXTRRegularFlux Stack() const;
};
