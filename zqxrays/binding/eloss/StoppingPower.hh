// Stopping power -dE/dx (MeV/mm) of one charged particle type in one material,
// from the formulas, as the loss tables sample and integrate it.
//
// - Heavy particles (muons, hadrons): the Bethe formula with the full maximum
//   energy transfer Tmax (mass ratio included), the Sternheimer density effect
//   and, for spin-1/2 particles, the (Tmax / E)^2 term. No shell, Barkas or Bloch
//   corrections. At low speed, where the Bethe logarithm ln(2 m c^2 beta^2
//   gamma^2 / I) falls below 2/3 (its stopping power has a logarithmic slope of
//   1/2 there), the stopping power continues proportional to the velocity
//   (Lindhard), joined with continuous value and slope. Radiative losses of
//   heavy particles are left out.
// - Electrons and positrons: the collision stopping power with the Moller and
//   Bhabha terms and the density effect (ICRU 37), plus a radiative stopping
//   power E * 4 alpha r_e^2 sum_i n_i Phi_i, where Phi_i joins the unscreened
//   Bethe-Heitler value Z(Z+1) (ln(2E / m c^2) - 1/3) and the complete-screening
//   value of the radiation length (Tsai) by their cubic power mean,
//   (Phi_u^-3 + Phi_s^-3)^(-1/3): E / X0 at high energy, the unscreened form at
//   a few MeV.
#pragma once

#include "zqxrays/binding/materials/IonisationParameters.hh"

#include <vector>

class ZqParticleDefinition;

class ZqStoppingPower {
public:
  ZqStoppingPower(const ZqParticleDefinition* particle, const ZqIonisationParameters& parameters);

  // Total stopping power at kinetic energy T (MeV).
  double DEDX(double kineticEnergy) const {
    return CollisionDEDX(kineticEnergy) + RadiativeDEDX(kineticEnergy);
  }
  double CollisionDEDX(double kineticEnergy) const;
  // The collision stopping power of the transfers up to `cut` (MeV) alone:
  // the restricted Bethe formula of heavy particles, ln(2 m c^2 beta^2 gamma^2
  // Tc / I^2) - beta^2 (1 + Tc / Tmax) - delta (+ (Tc / E)^2 / 4 for spin 1/2),
  // and the restricted Moller and Bhabha forms of electrons and positrons
  // (Seltzer and Berger, Int. J. Appl. Radiat. Isot. 33 (1982) 1189), as a
  // fraction of the full formula times CollisionDEDX. A cut at or above the
  // largest transfer gives CollisionDEDX.
  double RestrictedCollisionDEDX(double kineticEnergy, double cut) const;
  // The largest energy transfer to an electron in one collision (MeV):
  // heavy particles 2 m c^2 beta^2 gamma^2 / (1 + 2 gamma m/M + (m/M)^2),
  // electrons half their kinetic energy (the faster one is the primary),
  // positrons all of it.
  double MaxEnergyTransfer(double kineticEnergy) const;
  double RadiativeDEDX(double kineticEnergy) const;
  // 1 / DEDX, the integrand of the range.
  double InverseDEDX(double kineticEnergy) const { return 1.0 / DEDX(kineticEnergy); }
  // The collision share of the stopping power, CollisionDEDX / DEDX: the
  // integrand of the energy that slowing down gives to collisions.
  double CollisionShare(double kineticEnergy) const {
    const double collision = CollisionDEDX(kineticEnergy);
    return collision / (collision + RadiativeDEDX(kineticEnergy));
  }

private:
  enum class Kind { kHeavy, kElectron, kPositron };

  double BetheDEDX(double kineticEnergy) const;
  // The bracket of the heavy particles' formula with transfers up to `cut`.
  double BetheBracket(double kineticEnergy, double cut) const;
  // The bracket of the electrons' and positrons' formula up to `cut`.
  double ElectronBracket(double kineticEnergy, double cut) const;
  double ElectronCollisionDEDX(double kineticEnergy) const;
  double DensityCorrection(double betaGammaSquared) const;

  struct Radiator {
    double atomsPerVolume; // per mm^3
    double unscreened;     // Z (Z + 1), to be multiplied by the unscreened logarithm
    double screened;       // complete-screening factor
  };

  ZqIonisationParameters fParameters;
  Kind fKind;
  double fMass;
  double fChargeSquared;
  bool fSpinHalf;
  double fLowSpeedKineticEnergy = 0.0; // heavy: Bethe above, Lindhard below
  double fLowSpeedDEDX = 0.0;
  std::vector<Radiator> fRadiators;
};
