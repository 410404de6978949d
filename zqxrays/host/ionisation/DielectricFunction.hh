// The complex dielectric function eps = eps1 + i eps2 of a medium on a grid of
// photon energies, from its photo-absorption coefficient mu(E) (1/mm):
//   eps2(E) = hbar c mu(E) / E,
//   eps1(E) = 1 + (2 hbar c / pi) P int_0^inf mu(E') / (E'^2 - E^2) dE'
// (Kramers-Kronig), with mu taken as linear between the grid's nodes, so that
// the principal value is summed in closed form interval by interval.
//
// mu comes from xraylib's cross sections (the fit of ZqSandiaTable) from
// 100 eV on; xraylib has no data below. Between the medium's ionisation
// threshold (the lowest first ionisation energy of its atoms) and 100 eV it is
// a power law A (E / 100 eV)^-q whose two parameters satisfy the two sum rules
// of the oscillator strengths: the Thomas-Reiche-Kuhn rule
//   int mu dE = 2 pi^2 r_e hbar c n_e     (n_e electrons per volume),
// and the mean excitation energy I of the stopping power,
//   int mu ln E dE = (int mu dE) ln I.
// So the loss computed from this function has the Bethe mean and the plasma
// energy of the medium at high energies. Where the data above 100 eV already
// hold nearly all the oscillator strength (heavy elements) the exponent is
// bounded and the second rule holds only approximately (GetLogIError()).
// Below the threshold the medium absorbs nothing.
#pragma once

#include <vector>

class ZqMaterial;

class ZqDielectricFunction {
public:
  static constexpr double kJoinEnergy = 1.0e-4; // MeV: the data from here on, the power law below

  // The function of a material whose mean excitation energy is `I` (MeV).
  ZqDielectricFunction(const ZqMaterial& material, double I);
  // The function of given absorption coefficients (1/mm) at increasing
  // energies (MeV), linear between them and zero outside.
  ZqDielectricFunction(std::vector<double> energies, std::vector<double> absorption);

  // Real part of eps at the nodes of a grid from the absorption there
  // (linear between nodes, zero outside them), by the Kramers-Kronig relation.
  static std::vector<double> KramersKronig(const std::vector<double>& energies,
                                           const std::vector<double>& absorption);

  std::size_t Size() const { return fEnergy.size(); }
  double Energy(std::size_t i) const { return fEnergy[i]; }         // MeV
  double Absorption(std::size_t i) const { return fAbsorption[i]; } // 1/mm
  double Epsilon1(std::size_t i) const { return fEpsilon1[i]; }
  double Epsilon2(std::size_t i) const { return fEpsilon2[i]; }
  // int_0^E_i mu dE (MeV/mm), from the linear pieces.
  double AbsorptionIntegral(std::size_t i) const { return fAbsorptionIntegral[i]; }

  double GetThreshold() const { return fEnergy.front(); } // MeV
  // ln(I of the function / I).
  double GetLogIError() const { return fLogIError; }

  // The lowest first ionisation energy of the atoms of a material (MeV).
  static double IonisationThreshold(const ZqMaterial& material);

private:
  void Finish();

  std::vector<double> fEnergy;
  std::vector<double> fAbsorption;
  std::vector<double> fEpsilon1;
  std::vector<double> fEpsilon2;
  std::vector<double> fAbsorptionIntegral;
  double fLowExponent = 0.0;
  double fLogIError = 0.0;
};
