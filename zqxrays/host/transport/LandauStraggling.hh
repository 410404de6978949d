// The energy a charged particle deposits in one step through a thin layer,
// drawn from the Landau-Vavilov distribution. With
//   xi = (K/2) z^2 <Z/A> rho x / beta^2     (K/2 = 2 pi N_A r_e^2 m c^2)
// the most probable loss is
//   xi [ln(2 m c^2 beta^2 gamma^2 / I) + ln(xi / I) + 0.200 - beta^2 - delta]
// with the mean excitation energy I and the density-effect correction delta
// (Sternheimer parameters) of ZqIonisationParameters. The shape is CLHEP's
// Landau distribution (full width at half maximum about 4 xi) placed so that
// its peak is the most probable loss, cut at the upper end such that its mean
// is the step's mean deposit: the step's mean collision loss, the energy the
// loss tables say it gave to collisions (ZqSteppingManager::
// GetStepCollisionLoss, the difference of the collision energies at the
// step's ends, so also right for a step over which the stopping power
// changes), times the share of it in the transfers that stay in the layer,
// those up to `cut` (the restricted over the whole collision stopping power
// at the step's start). Where no cut of the Landau shape has that mean within
// the particle's energy (a thick step, whose most probable loss by Landau's
// formula lies above its mean, or one whose tail would reach beyond the
// energy the particle has), the deposit is the mean itself. The particle
// itself still loses the tables' mean (that is the stepping's business); only
// the deposit is drawn, from one uniform draw.
//
// The Landau shape holds while kappa = xi / Tc is small, Tc the smaller of the
// cut and the largest transfer: from kappa 0.01 on the deposit is Vavilov's,
// and from kappa 10 Bohr's Gaussian (ZqVavilovSampler, from the thread's
// engine: about a hundred draws for Vavilov, one for Bohr), about the same
// mean deposit: every model is centred on the step's mean collision loss.
#pragma once

#include <cfloat>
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
    double mean = 0.0;         // MeV, mean collision loss of the transfers up to the cut
    double tmax = 0.0;         // MeV, largest transfer
    double cut = 0.0;          // MeV, largest transfer kept: min(cut, tmax)
    double betaSquared = 0.0;
    double Kappa() const { return cut > 0.0 ? xi / cut : 0.0; }
  };

  ZqLandauStraggling();
  ~ZqLandauStraggling();

  // Of a step of `length` (mm) at `kineticEnergy` (MeV) in the material,
  // with transfers up to `cut` (MeV) deposited.
  Parameters Compute(const ZqParticleDefinition* particle, double kineticEnergy,
                     const ZqMaterial* material, double length, double cut = DBL_MAX);
  // The mean deposit (MeV) of a step from `kineticEnergy` (MeV) whose mean
  // collision loss is `meanLoss` (MeV): the share of it in transfers up to
  // `cut`.
  double MeanDeposit(const ZqParticleDefinition* particle, double kineticEnergy,
                     const ZqMaterial* material, double meanLoss, double cut = DBL_MAX);
  // A deposit (MeV) of such a step drawn from the distribution about its mean
  // deposit, within [0, kineticEnergy].
  double SampleDeposit(const ZqParticleDefinition* particle, double kineticEnergy,
                       const ZqMaterial* material, double length, double meanLoss,
                       double cut = DBL_MAX);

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
