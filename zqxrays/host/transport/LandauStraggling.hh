// The energy a charged particle deposits in one step through a thin layer,
// drawn from the Landau-Vavilov distribution. With
//   xi = (K/2) z^2 <Z/A> rho x / beta^2     (K/2 = 2 pi N_A r_e^2 m c^2)
// the most probable loss is
//   xi [ln(2 m c^2 beta^2 gamma^2 / I) + ln(xi / I) + 0.200 - beta^2 - delta]
// with the mean excitation energy I and the density-effect correction delta
// (Sternheimer parameters) of ZqIonisationParameters. The shape is CLHEP's
// Landau distribution (full width at half maximum about 4 xi) placed so that
// its peak is the most probable loss, cut at the upper end such that its mean
// is the step's mean collision loss, the energy the loss tables say the step
// gave to collisions (ZqSteppingManager::GetStepCollisionLoss: the difference
// of the collision energies at the step's ends, so also right for a step over
// which the stopping power changes): the tail that a real layer would show from
// rare hard collisions stops where the mean is used up. Where no cut has that
// mean within the particle's energy (a thick step, whose most probable loss by
// Landau's formula lies above its mean loss, or one whose tail would reach
// beyond the energy the particle has), the deposit is the mean itself. Every deposit is thus
// centred on the step's mean collision loss, which any other straggling model
// takes as its centre too. The particle itself still loses the tables' mean
// (that is the stepping's business); only the deposit is drawn. One uniform
// draw.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

class ZqMaterial;
class ZqParticleDefinition;

class ZqLandauStraggling {
public:
  struct Parameters {
    double xi = 0.0;           // MeV
    double mostProbable = 0.0; // MeV
    double mean = 0.0;         // MeV, mean collision loss
  };

  ZqLandauStraggling();
  ~ZqLandauStraggling();

  // Of a step of `length` (mm) at `kineticEnergy` (MeV) in the material; the
  // mean is the collision stopping power at that energy times the length.
  Parameters Compute(const ZqParticleDefinition* particle, double kineticEnergy,
                     const ZqMaterial* material, double length);
  // A deposit (MeV) drawn from the distribution of a step of `length` (mm)
  // starting at `kineticEnergy` (MeV) whose mean collision loss is `meanLoss`
  // (MeV), within [0, kineticEnergy].
  double SampleDeposit(const ZqParticleDefinition* particle, double kineticEnergy,
                       const ZqMaterial* material, double length, double meanLoss);

  // Most probable value of the standard Landau variable.
  static constexpr double kLandauPeak = -0.22278;

private:
  struct Medium;
  const Medium& MediumFor(const ZqParticleDefinition* particle, const ZqMaterial* material);
  // The fraction of the Landau distribution whose mean is `mean` (in units of
  // the standard variable).
  double CutForMean(double mean) const;

  std::map<std::pair<const ZqParticleDefinition*, const ZqMaterial*>, std::unique_ptr<Medium>>
      fMedia;
  // The mean of the standard Landau variable below its quantile F, on a grid
  // of u = -ln(1 - F): fCut holds F, fMean the mean; both increase.
  std::vector<double> fCut;
  std::vector<double> fMean;
};
