// Scintillation light in a plastic scintillator: Birks saturation of the light
// of steps of electrons, protons and alphas (their stopping powers from the
// loss tables) against Birks' law L / (Y dE) = 1 / (1 + kB dE/dx), and the
// emission times of a two-component scintillator with rise times against the
// profile (1 - exp(-t/tau_r)) exp(-t/tau_d) of each component, mixed by the
// yield ratio.
#include "zqxrays/app/validation/ValidationMath.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/optical/Scintillation.hh"

#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/SystemOfUnits.h>

#include <cmath>

namespace {

// CLHEP counts energy in MeV, so 1 eV is 1e-6 and the spectra below lie near 3e-6.
const double kEV = CLHEP::eV;
constexpr long kSeed = 2002;
// Used as a bare number, here and in the property table, because MeV is 1 in CLHEP units; the same
// holds for mm and MeV in kBirks.
constexpr double kYield = 10000.0;   // photons per MeV
constexpr double kBirks = 0.126;     // mm/MeV, a polystyrene scintillator's kB
constexpr double kYieldRatio = 0.8;  // of the fast component
constexpr double kStepDeposit = 0.2; // MeV per step of the Birks cases
// The two components: decay and rise times (ns); their spectra do not
// overlap, so that a photon's energy tells its component.
constexpr double kFastDecay = 2.1, kFastRise = 0.9;
constexpr double kSlowDecay = 14.2, kSlowRise = 1.5;
// The gap from 2.7 to 2.9 eV lets a single comparison with kFastLow sort the photons.
const double kFastLow = 2.9 * kEV, kFastHigh = 3.1 * kEV;
const double kSlowLow = 2.5 * kEV, kSlowHigh = 2.7 * kEV;

// Attaches a new property table to the polystyrene at each call. Both spectra are flat over their
// bands. The constants are those the reference functions below use, so changing one moves the
// process and its reference together.
ZqMaterial* Scintillator() {
  ZqMaterial* plastic = ZqMaterial::BuildNist("Polystyrene");
  auto* p = new ZqMaterialPropertiesTable();
  p->AddProperty("FASTCOMPONENT", {kFastLow, kFastHigh}, {1.0, 1.0});
  p->AddProperty("SLOWCOMPONENT", {kSlowLow, kSlowHigh}, {1.0, 1.0});
  p->AddConstProperty("SCINTILLATIONYIELD", kYield);
  p->AddConstProperty("RESOLUTIONSCALE", 1.0);
  p->AddConstProperty("YIELDRATIO", kYieldRatio);
  p->AddConstProperty("FASTTIMECONSTANT", kFastDecay);
  p->AddConstProperty("SLOWTIMECONSTANT", kSlowDecay);
  p->AddConstProperty("FASTSCINTILLATIONRISETIME", kFastRise);
  p->AddConstProperty("SLOWSCINTILLATIONRISETIME", kSlowRise);
  plastic->SetMaterialPropertiesTable(p);
  return plastic;
}

// The rise-and-decay profile of one component is the time of two independent
// exponential stages, of means tau_d and b = tau_r tau_d / (tau_r + tau_d).
double Stage(double rise, double decay) {
  // The rates of rise and decay add, so b is shorter than either time: 0.9 and 2.1 ns give 0.63
  // ns, 1.5 and 14.2 ns give 1.36 ns.
  return rise * decay / (rise + decay);
}

// Distribution function of the sum of the two stages. For positive times b is less than the decay
// time, so the divisor stays above zero (2.1 - 0.63 = 1.47 ns for the fast component). At t = 0
// the fraction is 1 and the result 0, which joins the branch for earlier times.
double ComponentCdf(double t, double rise, double decay) {
  const double b = Stage(rise, decay);
  return t <= 0.0 ? 0.0 : 1.0 - (decay * std::exp(-t / decay) - b * std::exp(-t / b)) / (decay - b);
}

// The prefactor normalises the profile: its integral is decay - b = decay^2 / (rise + decay), or
// 1.47 ns for the fast component. There is no branch for negative times, where the formula goes
// below zero, so call it from t = 0 upwards.
double ComponentDensity(double t, double rise, double decay) {
  return (rise + decay) / (decay * decay) * std::exp(-t / decay) * (1.0 - std::exp(-t / rise));
}

// The weights are shares of photons, not of peak heights, which is why each component must be
// normalised on its own first.
double MixedCdf(double t) {
  return kYieldRatio * ComponentCdf(t, kFastRise, kFastDecay) +
         (1.0 - kYieldRatio) * ComponentCdf(t, kSlowRise, kSlowDecay);
}

double MixedDensity(double t) {
  return kYieldRatio * ComponentDensity(t, kFastRise, kFastDecay) +
         (1.0 - kYieldRatio) * ComponentDensity(t, kSlowRise, kSlowDecay);
}

// Mean and second moment of a component: (tau_d + b) and tau_d^2 + b^2 + (tau_d + b)^2.
double ComponentMean(double rise, double decay) {
  // The means of the two stages add: 2.73 ns for the fast component, 15.56 ns for the slow one.
  return decay + Stage(rise, decay);
}
// The variances of independent stages add to decay^2 + b^2, and the square of the mean completes
// the second moment: about 12.26 ns^2 for the fast component.
double ComponentSecondMoment(double rise, double decay) {
  const double b = Stage(rise, decay);
  return decay * decay + b * b + (decay + b) * (decay + b);
}

struct BirksCase {
  const ZqParticleDefinition* particle;
  double kineticEnergy; // MeV
};

} // namespace

// Runs two separate experiments on one plastic: light counts with saturation, then emission times
// without it. Each has its own process object, so the saturation model and yield factor of the
// first do not reach the second. The random seed is set once, so the draws of the first part also
// decide where the second starts in the sequence.
ZqValidationSection ZqValidateScintillation(const ZqValidationOptions& options) {
  ZqValidationSection section;
  section.title = "Scintillation light";
  section.description =
      "A polystyrene scintillator (10000 photons per MeV, resolution scale 1, Birks constant "
      "0.126 mm/MeV). Birks saturation: steps of 0.2 MeV deposit at the stopping power of the "
      "loss tables; the mean photon count per MeV relative to the unquenched yield against "
      "Birks' law 1 / (1 + kB dE/dx). Time profile: a fast (decay 2.1 ns, rise 0.9 ns, 80 % of "
      "the light) and a slow component (14.2 ns, 1.5 ns) with disjoint spectra; the photons' "
      "emission times against the mixture of the profiles (1 - exp(-t/tau_r)) exp(-t/tau_d), "
      "normalised, and the share of fast photons against the yield ratio.";
  ZqMaterial* plastic = Scintillator();
  const ZqMaterialCutsCouple* couple =
      ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(plastic);
  // The process gets a pointer to this object. Declared before the process, it is destroyed after
  // it.
  ZqEmSaturation saturation;
  saturation.SetBirksConstant(plastic, kBirks);
  ZqScintillation quenched("Scintillation");
  quenched.SetSaturationModel(&saturation);
  // The named fault adds 5 % to the process's light while the reference keeps kYield, to show
  // whether the Birks checks notice it.
  quenched.SetYieldFactor(options.fault == "scintillation-yield" ? 1.05 : 1.0);
  CLHEP::HepRandom::setTheSeed(kSeed);

  const int steps = options.Samples(2000, 10000);
  const BirksCase cases[] = {{ZqElectron::Definition(), 1.0},
                             {ZqProton::Definition(), 100.0},
                             {ZqProton::Definition(), 10.0},
                             {ZqProton::Definition(), 2.0},
                             {ZqAlpha::Definition(), 5.0}};
  ZqValidationSeries measuredLight{"Scintillation process", "points", {}, {}};
  for (const BirksCase& c : cases) {
    // The same dE/dx sets the step length and the reference, so these checks test the saturation
    // and not the loss tables.
    const double dedx =
        ZqLossTableManager::Instance()->GetDEDX(c.particle, c.kineticEnergy, couple);
    // The length is chosen so that deposit over length equals the tabulated dE/dx: at 10 MeV/mm
    // the step is 0.02 mm long.
    ZqStepDriver step(c.particle, c.kineticEnergy, plastic, {0, 0, 0}, {0, 0, 1},
                      kStepDeposit / dedx);
    step.SetEnergyLoss(kStepDeposit);
    std::vector<double> light;
    for (int i = 0; i < steps; ++i) {
      // Without quenching a step gives 10000 x 0.2 = 2000 photons on average, so 1000 photons
      // count as 0.5.
      light.push_back(static_cast<double>(step.Run(quenched).size()) / (kYield * kStepDeposit));
    }
    const ZqSampleMean mean = ZqMeanOf(light);
    // At 10 MeV/mm this is 1 / (1 + 1.26) = 0.442.
    const double reference = 1.0 / (1.0 + kBirks * dedx);
    // The standard error belongs to the light ratio itself; dividing by the reference makes it the
    // relative tolerance that the check takes.
    section.checks.push_back({"light per MeV / yield, " + c.particle->GetParticleName() + " " +
                                  ZqFormatted("%g", c.kineticEnergy) + " MeV (dE/dx " +
                                  ZqFormatted("%.3g", dedx) + " MeV/mm)",
                              "", mean.mean, reference,
                              kZqValidationStandardErrors * mean.standardError / reference, false,
                              "4 standard errors of " + std::to_string(steps) + " steps"});
    measuredLight.x.push_back(dedx);
    measuredLight.y.push_back(mean.mean);
  }
  ZqValidationFigure birks{"scintillation-birks",
                           "Birks saturation in polystyrene (kB 0.126 mm/MeV)",
                           "stopping power dE/dx (MeV/mm)",
                           "light per MeV / unquenched yield",
                           true,
                           false,
                           {}};
  birks.series.push_back(ZqCurve("Birks' law", ZqLogEdges(0.1, 200.0, 200),
                                 [](double s) { return 1.0 / (1.0 + kBirks * s); }));
  birks.series.push_back(measuredLight);
  section.figures.push_back(birks);

  // The time profile: no saturation, steps so short that the particle's
  // transit adds no time worth counting.
  ZqScintillation profile("Scintillation");
  // The reference contains the rise stage, which delays the mean by 0.63 ns (fast) and 1.36 ns
  // (slow), so the process has to sample it too.
  profile.SetUseRiseTime(true);
  const double deposit = 5.0; // MeV per step, 50000 photons
  // Near the speed of light, 1e-6 mm takes about 3e-9 ns, far below the shortest time constant.
  ZqStepDriver step(ZqElectron::Definition(), 1000.0, plastic, {0, 0, 0}, {0, 0, 1}, 1e-6);
  step.SetEnergyLoss(deposit);
  std::vector<double> times;
  double fast = 0.0;
  // At about 50000 photons a step, 20 steps give a million emission times, all held in memory.
  const int profileSteps = options.Samples(20, 100);
  for (int i = 0; i < profileSteps; ++i) {
    for (const auto& photon : step.Run(profile)) {
      // Taking the global time as the emission time relies on each run of the step starting at
      // time zero.
      times.push_back(photon->GetGlobalTime());
      fast += photon->GetDynamicParticle()->GetKineticEnergy() >= kFastLow ? 1.0 : 0.0;
    }
  }
  const double n = static_cast<double>(times.size());
  // For a million photons the tolerance is 4 x 0.0004 / 0.8 = 0.2 %.
  section.checks.push_back(
      {"share of fast photons", "", fast / n, kYieldRatio,
       kZqValidationStandardErrors * std::sqrt(kYieldRatio * (1.0 - kYieldRatio) / n) / kYieldRatio,
       false, "4 binomial standard errors of " + ZqFormatted("%.0f", n) + " photons"});
  // 0.8 x 2.73 + 0.2 x 15.56 = 5.30 ns.
  const double mean = kYieldRatio * ComponentMean(kFastRise, kFastDecay) +
                      (1.0 - kYieldRatio) * ComponentMean(kSlowRise, kSlowDecay);
  // Second moments may be mixed by weight, variances may not, because the distance between the two
  // means widens the mixture too. Here the result is about 98.9 ns^2, so the spread is sqrt(98.9 -
  // 28.0) = 8.4 ns.
  const double second = kYieldRatio * ComponentSecondMoment(kFastRise, kFastDecay) +
                        (1.0 - kYieldRatio) * ComponentSecondMoment(kSlowRise, kSlowDecay);
  section.checks.push_back(
      {"mean emission time", "ns", ZqMeanOf(times).mean, mean,
       kZqValidationStandardErrors * std::sqrt((second - mean * mean) / n) / mean, false,
       "4 standard errors of the profile's spread"});
  ZqValidationFigure timeFigure{"scintillation-time",
                                "Scintillation time profile, two components",
                                "emission time (ns)",
                                "photons per ns / all photons",
                                false,
                                true,
                                {}};
  timeFigure.series.push_back(
      ZqDensityHistogram("Scintillation process", times, ZqLinearEdges(0.0, 100.0, 100)));
  // Steps of 0.25 ns, against the histogram's 1 ns, let the curve show the rise.
  timeFigure.series.push_back(
      ZqCurve("reference profile", ZqLinearEdges(0.0, 100.0, 400), MixedDensity));
  section.figures.push_back(timeFigure);
  std::vector<double> sample = times;
  // Sensitive to the shape, which the mean alone could miss. The reference is 0, so a relative
  // tolerance would have no meaning; this check passes true for the flag where the others pass
  // false.
  section.checks.push_back({"emission-time distribution (Kolmogorov distance)", "",
                            ZqKolmogorovDistance(sample, MixedCdf), 0.0,
                            ZqKolmogorovBound(sample.size()), true,
                            "Kolmogorov quantile 0.001 of " + ZqFormatted("%.0f", n) + " photons"});
  return section;
}
