// Material constants of the energy-loss formulas: the mean excitation energy
// (the published value of a NIST compound, ZqMaterial::GetMeanExcitationEnergy,
// otherwise Bragg additivity over the elements, with the values of the light
// elements bound in compounds), the plasma energy and the parameters of the Sternheimer
// density-effect correction from their general parametrisation, and the
// radiation length from the Tsai formula per element.
#pragma once

class ZqMaterial;

class ZqIonisationParameters {
public:
  explicit ZqIonisationParameters(const ZqMaterial* material);

  // Radiation logarithm of an atom for complete screening,
  // Z^2 (L_rad - f(Z)) + Z L'_rad: the radiation length follows from
  // 1/X0 = 4 alpha r_e^2 sum_i n_i times this.
  static double CompleteScreeningFactor(int Z);

  // Density-effect correction delta at x = log10(beta gamma).
  double DensityCorrection(double x) const;

  double GetMeanExcitationEnergy() const { return fMeanExcitationEnergy; } // MeV
  double GetPlasmaEnergy() const { return fPlasmaEnergy; }                 // MeV
  double GetElectronDensity() const { return fElectronDensity; }           // per mm^3
  double GetCdensity() const { return fCdensity; }
  double GetX0density() const { return fX0density; }
  double GetX1density() const { return fX1density; }
  double GetRadiationLength() const { return fRadiationLength; } // mm
  const ZqMaterial* GetMaterial() const { return fMaterial; }

private:
  void ComputeMeanExcitationEnergy();
  void ComputeDensityEffect();
  void ComputeRadiationLength();
  bool IsGas() const;

  const ZqMaterial* fMaterial;
  double fElectronDensity;
  double fMeanExcitationEnergy = 0.0;
  double fLogMeanExcitationEnergy = 0.0;
  double fPlasmaEnergy = 0.0;
  double fCdensity = 0.0;
  double fX0density = 0.0;
  double fX1density = 0.0;
  double fAdensity = 0.0;
  double fMdensity = 3.0;
  double fRadiationLength = 0.0;
};
