// XTR of one crossing of a straw tube: a wall (the base's plate, count 1) of
// one material, gas inside and a medium outside. The wall and gas path lengths
// of a track through the tube are gamma-distributed, with shape parameters set
// by the assumed distribution of tracks across the tube; the radiation of the
// medium/wall, wall/gas and gas/wall boundaries interferes. Only the stack
// factor differs from the base; photons are counted where produced. Its stack
// model is ZqXTRStrawTube.
#pragma once

#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <complex>

class ZqSandiaTable;
class ZqXTRStrawTube;

class ZqStrawTubeXTRadiator : public ZqVXTRenergyLoss {
public:
  // uniformTracks: tracks shot uniformly across the tube (shapes 1/3 and 12.4);
  // otherwise isotropically (0.5 and 5).
  ZqStrawTubeXTRadiator(ZqLogicalVolume* anEnvelope, const ZqMaterial* wallMat,
                        const ZqMaterial* gasMat, double wallThickness, double gasThickness,
                        const ZqMaterial* mediumMat, bool uniformTracks,
                        const ZqString& processName = "StrawTubeXTRadiator");
  ~ZqStrawTubeXTRadiator() override = default;
  // A worker instance sharing this radiator's tables (see ZqVXTRenergyLoss).
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  double GetStackFactor(double energy, double gamma, double varAngle) const override;
  void GetStackFactors(double energy, double gamma, const double* varAngles, double* factors,
                       std::size_t count) const override;

  // The medium's optics, by the base's rules.
  void ComputeMediumPhotoAbsCof();
  double GetMediumLinearPhotoAbs(double energy) const;
  double GetMediumFormationZone(double energy, double gamma, double varAngle) const;
  std::complex<double> GetMediumComplexFZ(double energy, double gamma, double varAngle) const;

  double GetMediumPlasmaEnergy2() const { return fMediumPlasmaEnergy2; }

protected:
  ZqStrawTubeXTRadiator(const ZqStrawTubeXTRadiator& master) = default; // a worker instance
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
  void AddTableInputs(ZqTableKey& key) const override;
  std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const override;

private:
  ZqXTRStrawTube Stack() const;

  int fMediumMaterialIndex;
  double fMediumPlasmaEnergy2; // MeV^2
  const ZqSandiaTable* fMediumPhotoAbsCof = nullptr;
};
