// Gamma-distributed radiator (foam or fibres) as a model: the XTR flux that
// leaves the radiator, with the absorption along the rest of the stack, its
// photons starting at the envelope's exit. Only the stack factor differs from
// the base. Its stack model is ZqXTRGammaFlux.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

class ZqXTRGammaFlux;

class ZqXTRGammaRadModel : public ZqVXTRenergyLoss {
public:
  ZqXTRGammaRadModel(ZqLogicalVolume* anEnvelope, double alphaPlate, double alphaGas,
                     const ZqMaterial* foilMat, const ZqMaterial* gasMat, double a, double b, int n,
                     const ZqString& processName = "XTRGammaRadModel");
  ~ZqXTRGammaRadModel() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  void GetStackFactors(double energy, double gamma, const double* varAngles, double* factors,
                       std::size_t count) const override;

protected:
  ZqXTRGammaRadModel(const ZqXTRGammaRadModel& master) = default; // a worker instance
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
  std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const override;

private:
  ZqXTRGammaFlux Stack() const;
};
