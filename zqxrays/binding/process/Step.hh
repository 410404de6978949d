// One step of a track: its two end points, its length and the energy it left.
#pragma once

#include "zqxrays/binding/process/StepPoint.hh"

class ZqStep {
public:
  ZqStepPoint* GetPreStepPoint() { return &fPre; }
  const ZqStepPoint* GetPreStepPoint() const { return &fPre; }
  ZqStepPoint* GetPostStepPoint() { return &fPost; }
  const ZqStepPoint* GetPostStepPoint() const { return &fPost; }

  double GetStepLength() const { return fLength; }
  void SetStepLength(double length) { fLength = length; }
  // Energy deposited along the step (MeV), in total and of it the non-ionising part.
  double GetTotalEnergyDeposit() const { return fTotalDeposit; }
  void SetTotalEnergyDeposit(double energy) { fTotalDeposit = energy; }
  void AddTotalEnergyDeposit(double energy) { fTotalDeposit += energy; }
  double GetNonIonizingEnergyDeposit() const { return fNonIonizingDeposit; }
  void SetNonIonizingEnergyDeposit(double energy) { fNonIonizingDeposit = energy; }
  CLHEP::Hep3Vector GetDeltaPosition() const { return fPost.GetPosition() - fPre.GetPosition(); }

private:
  ZqStepPoint fPre;
  ZqStepPoint fPost;
  double fLength = 0.0;
  double fTotalDeposit = 0.0;
  double fNonIonizingDeposit = 0.0;
};
