// Birks saturation of scintillation light. Densely ionising particles quench
// part of the excitation they leave in a scintillator, so the light is not
// proportional to the deposited energy; Birks' law gives the energy that still
// produces light, dE_vis/dx = (dE/dx) / (1 + kB dE/dx), with kB the material's
// Birks constant (mm/MeV). Applied to one step of length L with the ionising
// deposit dE = edep - niel (the non-ionising part gives no light):
//   visible = dE / (1 + kB dE / L).
//
// Threads: set the constants during set-up; VisibleEnergyDeposition only
// reads, so any number of threads may call it at once afterwards.
#pragma once

#include <map>

class ZqMaterial;
class ZqMaterialCutsCouple;
class ZqParticleDefinition;

class ZqEmSaturation {
public:
  ZqEmSaturation() = default;
  ZqEmSaturation(const ZqEmSaturation&) = delete;
  ZqEmSaturation& operator=(const ZqEmSaturation&) = delete;

  // Stores the Birks constant kB (mm/MeV) of a material; 0 switches quenching
  // off. A negative or non-finite constant is refused with a warning.
  void SetBirksConstant(const ZqMaterial* material, double birksConstant);
  // The stored constant, 0 for a material without one.
  double GetBirksConstant(const ZqMaterial* material) const;

  // Visible energy (MeV) of a step of the given length (mm) with the total and
  // non-ionising deposits (MeV) in the couple's material. A step of zero length,
  // a material without a constant or a null couple gives no quenching; a
  // non-ionising part at least as large as the total gives no light. The
  // particle type does not enter Birks' law in this form.
  double VisibleEnergyDeposition(const ZqParticleDefinition* particle,
                                 const ZqMaterialCutsCouple* couple, double length, double edep,
                                 double nonIonisingEdep = 0.0) const;

private:
  std::map<const ZqMaterial*, double> fBirksConstants; // mm/MeV
};
