// Cerenkov light of muons and protons in water against the Frank-Tamm
// formula: photons per mm (alpha / hbar c) z^2 integral of (1 - 1/(beta^2
// n(E)^2)) dE over the energies where beta n > 1, the index taken linear
// between its tabulated points, integrated here by Simpson's rule on a fine
// grid; the photon-energy spectrum against the same integrand.
#include "zqxrays/app/validation/ValidationMath.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/PhysicalConstants.h>

#include <algorithm>
#include <cmath>

namespace {

const double kEV = CLHEP::eV;
constexpr double kStepLength = 10.0; // mm
constexpr long kSeed = 1001;

// Water's refractive index at room temperature over the visible and near UV.
const std::vector<double> kEnergies = {1.8 * kEV, 2.2 * kEV, 2.6 * kEV, 3.0 * kEV,
                                       3.4 * kEV, 3.8 * kEV, 4.2 * kEV};
// Paired with kEnergies position by position, so both lists must keep the same length and order.
// The index rises with energy, so light sets in at the high energies first: 1/1.3466 = 0.743 is
// the lowest beta that radiates at all.
const std::vector<double> kIndices = {1.3312, 1.3330, 1.3352, 1.3374, 1.3400, 1.3431, 1.3466};

double Index(double energy) {
  const auto it = std::upper_bound(kEnergies.begin(), kEnergies.end(), energy);
  // The clamp keeps i - 1 and i inside the table. At 2.4 eV, i is 2 and f is 0.5, giving 1.3341;
  // at exactly 4.2 eV, upper_bound returns the end, i is held at 6 and f is 1, giving 1.3466.
  // Outside the table the end segment is extended linearly.
  const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - kEnergies.begin()), 1,
                                                kEnergies.size() - 1);
  const double f = (energy - kEnergies[i - 1]) / (kEnergies[i] - kEnergies[i - 1]);
  return kIndices[i - 1] + f * (kIndices[i] - kIndices[i - 1]);
}

// dN / dx dE (1/mm per MeV) of a unit charge.
double FrankTammDensity(double beta, double energy) {
  const double n = Index(energy);
  // This is sin^2 of the emission angle, about 0.435 for beta 0.999 at 1.8 eV. It turns negative
  // below threshold, where the density must be 0 instead: at beta 0.750 that happens below about
  // 2.26 eV.
  const double sin2 = 1.0 - 1.0 / (beta * beta * n * n);
  return sin2 > 0.0 ? CLHEP::fine_structure_const / CLHEP::hbarc * sin2 : 0.0;
}

double FrankTamm(double beta) {
  return ZqSimpson([beta](double e) { return FrankTammDensity(beta, e); }, kEnergies.front(),
                   kEnergies.back(), 20000);
}

struct Case {
  const ZqParticleDefinition* particle;
  double beta;
};

} // namespace

// One process and one material serve all cases in turn, and each case adds a yield check. The
// photons of the first case alone also supply the spectrum and angle checks, so the order of the
// cases matters.
ZqValidationSection ZqValidateCerenkov(const ZqValidationOptions& options) {
  ZqValidationSection section;
  section.title = "Cerenkov light";
  // The named fault enlarges n - 1 by a tenth in the process's material only, turning 1.3312 into
  // 1.36432. The reference keeps using kIndices, so the comparison then has a known disagreement
  // to detect.
  const double indexScale = options.fault == "cerenkov-index" ? 1.1 : 1.0;
  section.description =
      "Muons and protons cross 10 mm of water (refractive index 1.331 to 1.347 from 1.8 to "
      "4.2 eV) without losing speed; the Cerenkov process's photons per mm and their energies are "
      "compared with the Frank-Tamm formula dN/dxdE = (alpha/hbar c) (1 - 1/(beta^2 n(E)^2)), "
      "integrated by Simpson's rule over the index taken linear between its points, and every "
      "photon's angle to the step against cos theta = 1/(beta n(E)). The proton at "
      "beta 0.750 is below threshold at the low energies.";
  ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  auto* properties = new ZqMaterialPropertiesTable();
  std::vector<double> indices;
  for (double n : kIndices) {
    indices.push_back(1.0 + indexScale * (n - 1.0));
  }
  properties->AddProperty("RINDEX", kEnergies, indices);
  water->SetMaterialPropertiesTable(properties);
  ZqCerenkov cerenkov("Cerenkov");
  // Far above the roughly 390 photons expected from a 10 mm step at beta 0.999.
  cerenkov.SetPhotonsPerStepLimit(1000000);
  // A fixed seed makes the random sequence repeatable, so a result near its tolerance does not
  // change from run to run.
  CLHEP::HepRandom::setTheSeed(kSeed);
  const int steps = options.Samples(2000, 10000);
  const Case cases[] = {{ZqMuonMinus::Definition(), 0.999},
                        {ZqProton::Definition(), 0.85},
                        {ZqProton::Definition(), 0.750}};
  ZqValidationSeries measuredYield{"Cerenkov process", "points", {}, {}};
  std::vector<double> energies; // of the first case
  double coneMiss = 0.0;        // largest |cos theta - 1 / (beta n(E))| of its photons
  for (const Case& c : cases) {
    const double mass = c.particle->GetPDGMass();
    // Kinetic energy from speed, m (gamma - 1): a proton at beta 0.85 has gamma 1.898 and so about
    // 843 MeV. Beta must stay below 1.
    const double kinetic = mass * (1.0 / std::sqrt(1.0 - c.beta * c.beta) - 1.0);
    ZqStepDriver step(c.particle, kinetic, water, {0, 0, 0}, {0, 0, 1}, kStepLength);
    std::vector<double> perMm;
    for (int i = 0; i < steps; ++i) {
      const auto photons = step.Run(cerenkov);
      perMm.push_back(photons.size() / kStepLength);
      // Compares addresses to recognise the first case. Mixing in photons of another beta would
      // spoil the spectrum and the angle check, which both assume a single speed.
      if (&c == &cases[0]) {
        for (const auto& photon : photons) {
          const double energy = photon->GetDynamicParticle()->GetKineticEnergy();
          energies.push_back(energy);
          // The step runs along +z, so the z component of the photon's unit direction is the
          // cosine of its angle to the track.
          const double cosTheta = photon->GetDynamicParticle()->GetMomentumDirection().z();
          coneMiss = std::max(coneMiss, std::abs(cosTheta - 1.0 / (c.beta * Index(energy))));
        }
      }
    }
    const ZqSampleMean yield = ZqMeanOf(perMm);
    const double reference = FrankTamm(c.beta);
    // The tolerance is divided by the reference and so is relative. Each beta must therefore leave
    // part of the energy range above threshold, or the reference would be 0.
    section.checks.push_back({"photons per mm, " + c.particle->GetParticleName() + " at beta " +
                                  ZqFormatted("%.3f", c.beta),
                              "1/mm", yield.mean, reference,
                              kZqValidationStandardErrors * yield.standardError / reference, false,
                              "4 standard errors of " + std::to_string(steps) + " steps"});
    measuredYield.x.push_back(c.beta);
    measuredYield.y.push_back(yield.mean);
  }
  std::vector<double> sample = energies;
  const double beta = cases[0].beta;
  // Built from the same density as the yield, but it tests the shape alone; the number of photons
  // is covered by the checks above.
  const auto cdf = ZqDistributionOf([beta](double e) { return FrankTammDensity(beta, e); },
                                    kEnergies.front(), kEnergies.back(), 20001, false);
  section.checks.push_back(
      {"photon-energy distribution, muon at beta 0.999 (Kolmogorov distance)", "",
       ZqKolmogorovDistance(sample, cdf), 0.0, ZqKolmogorovBound(sample.size()), true,
       "Kolmogorov quantile 0.001 of " + std::to_string(sample.size()) + " photons"});

  // Energy and speed fix the angle completely, so there is no statistical spread to allow for, and
  // the tolerance covers rounding only.
  section.checks.push_back({"photon directions on the cone: largest |cos theta - 1/(beta n(E))|, "
                            "muon at beta 0.999",
                            "", coneMiss, 0.0, 1e-9, true, "rounding"});
  ZqValidationFigure yieldFigure{"cerenkov-yield",
                                 "Cerenkov photons in water against Frank-Tamm",
                                 "beta",
                                 "photons per mm",
                                 false,
                                 false,
                                 {}};
  std::vector<double> betas;
  // The curve starts just below threshold, where it is 0. Repeated addition accumulates rounding,
  // and the slack of 1e-12 keeps the last point at beta 1.
  for (double b = 0.74; b <= 1.0 + 1e-12; b += 0.0025) {
    betas.push_back(b);
  }
  yieldFigure.series.push_back(ZqCurve("Frank-Tamm", betas, FrankTamm));
  yieldFigure.series.push_back(measuredYield);
  section.figures.push_back(yieldFigure);

  ZqValidationFigure spectrum{"cerenkov-spectrum",
                              "Cerenkov spectrum in water, muon at beta 0.999",
                              "photon energy (eV)",
                              "photons per mm per eV",
                              false,
                              false,
                              {}};
  std::vector<double> energiesEV;
  for (double e : energies) {
    energiesEV.push_back(e / kEV);
  }
  // The first entry belongs to the first case, whose photons fill the histogram; scaling by its
  // yield puts the histogram on the absolute scale of the curve.
  const double photonsPerMm = measuredYield.y.front();
  spectrum.series.push_back(ZqDensityHistogram("Cerenkov process", energiesEV,
                                               ZqLinearEdges(1.8, 4.2, 48), photonsPerMm));
  spectrum.series.push_back(ZqCurve("Frank-Tamm", ZqLinearEdges(1.8, 4.2, 240), [beta](double eV) {
    // The argument is converted from eV to internal units, and the density from per MeV to per eV
    // by the same factor; at 1.8 eV the result is about 16 photons per mm per eV.
    return FrankTammDensity(beta, eV * kEV) * kEV;
  }));
  section.figures.push_back(spectrum);
  return section;
}
