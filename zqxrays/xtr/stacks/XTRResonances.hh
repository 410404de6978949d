// The interference resonances of a regular stack of N plates (thickness a) and
// N gas gaps (thickness b) with squared plasma energies wp2 and wg2: the
// closed forms that replace numerical integrals of its stack factor.
//
// Interference order k of a photon of energy E radiates at
//   theta2_k = 4 pi hbar c |k - m| / (E (a + b)),
// above the real mode number m = ((a + b) E / gamma^2 + (a wp2 + b wg2) / E)
// / (4 pi hbar c) at which an order would radiate at theta2 = 0; only orders
// from the smallest integer not below m radiate. Order k weighs
//   sin^2(pi a (k + cg) / (a + b)) |k - m| / ((k + cg)^2 (k - cp)^2),
// cp,g = t(p,g) (wp2 - wg2) / (4 pi hbar c E).
// At verbosity above 2 the sums print their modes.
#pragma once

class ZqPhysicsFreeVector;
class ZqXTRMedia;

class ZqXTRResonances {
public:
  ZqXTRResonances(double plateThickness, double gasThickness, int plateCount,
                  double platePlasmaEnergy2, double gasPlasmaEnergy2, int verbose);

  static int SmallestIntegerNotBelow(double x);
  double ModeNumber(double energy, double gamma) const;
  double ModeTerm(int k, double modeNumber, double cPlate, double cGas) const;
  // Sum over `modes` orders from the lowest that radiates at a real angle:
  //   (cp + cg)^2 / E * sum_k ModeTerm(k, m, cp, cg).
  // For N transparent periods the photon-number spectrum (over alpha/pi) is
  // 4 N times this. The modes are printed when `printModes` is set.
  double ModeSum(double energy, double gamma, int modes, bool printModes) const;
  // Amplitude damping of the whole stack, exp(-N (mu_p a + mu_g b) / 2).
  double Damping(const ZqXTRMedia& media, double energy) const;
  // Cumulative angular distribution of the photons of energy E over n nodes:
  // node 0 at theta2 0, node i >= 1 at theta2 of order kMin + i - 1, each
  // holding the weights of the orders above it (the lowest with weight one
  // half once more at node 0); owned by the caller. maxAngle2 serves the
  // printout only.
  ZqPhysicsFreeVector* AngleVector(double energy, int n, double gamma, double maxAngle2) const;
  // Angular density of the stack at theta2, summed over ten orders from the
  // lowest that radiates and both photon energies of each from minEnergy to
  // maxEnergy (MeV; dimensionless, per unit theta2).
  double AngularDensity(double theta2, double gamma, double minEnergy, double maxEnergy) const;

private:
  double fPlateThickness; // mm
  double fGasThickness;   // mm
  int fPlateCount;
  double fPlatePlasmaEnergy2; // MeV^2
  double fGasPlasmaEnergy2;   // MeV^2
  int fVerbose;
};
