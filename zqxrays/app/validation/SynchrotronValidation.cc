// Synchrotron radiation of 5 GeV electrons across a 1 T field, from both
// processes, against the universal spectrum: the photon number per unit
// x = E / E_c is n(x) = integral from x to infinity of K_5/3, whose moments
// are closed forms (mean 8 / (15 sqrt 3), second moment 4 Gamma(7/6)
// Gamma(17/6) / (5 pi)) and whose distribution function is the integral
// over t of (1 - exp(-x cosh t)) cosh(5t/3) / cosh^2 t (from K_nu(x) =
// integral of exp(-x cosh t) cosh(nu t) dt), done here by Simpson's rule.
#include "zqxrays/app/validation/ValidationMath.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/UniformMagField.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"

#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/PhysicalConstants.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr long kSeed = 3003;
constexpr double kGamma = 1.0e4;
constexpr double kPi = 3.14159265358979323846;
const double kNumberNorm = 5.0 * kPi / 3.0; // integral of n(x) over x

// Integral of n over [0, x]: t up to 120, where cosh(5t/3) / cosh^2 t ~ 2 e^(-t/3)
// has fallen below 1e-17.
double NumberBelow(double x) {
  return ZqSimpson(
      [x](double t) {
        const double c = std::cosh(t);
        return -std::expm1(-x * c) * std::cosh(5.0 * t / 3.0) / (c * c);
      },
      0.0, 120.0, 24000);
}

// n(x) itself: the integral of exp(-x cosh t) cosh(5t/3) / cosh t.
double Number(double x) {
  const double reach = std::acosh(std::max(1.0, 50.0 / x)) + 1.0;
  return ZqSimpson(
      [x](double t) {
        const double c = std::cosh(t);
        return std::exp(-x * c) * std::cosh(5.0 * t / 3.0) / c;
      },
      0.0, reach, 4000);
}

// The critical energy 1.5 hbar c gamma^2 (e B c) / (m c^2) of an electron.
double CriticalEnergy(double gamma, double field) {
  return 1.5 * CLHEP::hbarc * gamma * gamma * CLHEP::c_light * field / CLHEP::electron_mass_c2;
}

struct Emitter {
  const char* name;
  std::function<ZqParticleChange*(ZqStepDriver&)> doIt;
  // A tabulated sampler draws the upper edges of its table's bins: its
  // distribution is compared at those edges only.
  std::vector<double> tableEdges;
};

// The edges E / E_c = (i / 100)^2 of the integral-probability table of the
// process in matter.
std::vector<double> TableEdges() {
  std::vector<double> edges;
  for (int i = 1; i < ZqSynchrotronRadiationInMat::kIntegralProbabilityBins; ++i) {
    edges.push_back((i / 100.0) * (i / 100.0));
  }
  return edges;
}

} // namespace

ZqValidationSection ZqValidateSynchrotron(const ZqValidationOptions& options) {
  ZqValidationSection section;
  section.title = "Synchrotron radiation";
  section.description =
      "Electrons of Lorentz factor 10^4 move across a uniform 1 T field (critical energy 17.4 "
      "keV); each process's photon energies, in units of the critical energy x = E/E_c, against "
      "the universal spectrum n(x) = integral of K_5/3 from x: the mean against 8/(15 sqrt 3) = "
      "0.3079 (tolerance from the closed-form spread), and the whole distribution by its "
      "Kolmogorov distance from the distribution function of n, integrated here from the integral "
      "representation of K_5/3. The process in matter draws the upper edges of its table's 200 "
      "bins, E/E_c = (i/100)^2, and is compared at those edges.";
  const double field = CLHEP::tesla;
  ZqUniformMagField magnet(CLHEP::Hep3Vector(0.0, field, 0.0));
  ZqTransportationManager* transport = ZqTransportationManager::GetTransportationManager();
  transport->SetWorldField(&magnet);
  const ZqMaterial* vacuum = ZqMaterial::GetMaterial("validation vacuum", false);
  if (vacuum == nullptr) {
    vacuum = ZqMaterial::BuildFromFormula("validation vacuum", "H2", 1e-25 * CLHEP::g / CLHEP::cm3,
                                          kStateGas);
  }
  ZqSynchrotronRadiation inField("SynchrotronRadiation");
  inField.SetVerboseLevel(0);
  ZqSynchrotronRadiationInMat inMatter("SynchrotronRadiationInMat");
  const Emitter emitters[] = {
      {"SynchrotronRadiation", [&](ZqStepDriver& s) { return s.PostStepDoIt(inField); }, {}},
      {"SynchrotronRadiationInMat", [&](ZqStepDriver& s) { return s.PostStepDoIt(inMatter); },
       TableEdges()}};
  CLHEP::HepRandom::setTheSeed(kSeed);
  const double mass = ZqElectron::Definition()->GetPDGMass();
  const double ecr = CriticalEnergy(kGamma, field);
  const int photons = options.Samples(400000, 2000000);
  const double mean = 8.0 / (15.0 * std::sqrt(3.0));
  const double second = 4.0 * std::tgamma(7.0 / 6.0) * std::tgamma(17.0 / 6.0) / (5.0 * kPi);
  const double spread = std::sqrt(second - mean * mean);
  // The distribution function on a log grid of x, linear between its nodes.
  const std::vector<double> grid = ZqLogEdges(1e-12, 60.0, 600);
  std::vector<double> below;
  for (double x : grid) {
    below.push_back(NumberBelow(x) / kNumberNorm);
  }
  const auto cdf = [&grid, &below](double x) {
    if (!(x > grid.front())) {
      return 0.0;
    }
    if (x >= grid.back()) {
      return 1.0;
    }
    const auto i =
        static_cast<std::size_t>(std::upper_bound(grid.begin(), grid.end(), x) - grid.begin());
    const double f = std::log(x / grid[i - 1]) / std::log(grid[i] / grid[i - 1]);
    return below[i - 1] + f * (below[i] - below[i - 1]);
  };
  ZqValidationFigure spectrum{"synchrotron-spectrum",
                              "Synchrotron spectrum, gamma 1e4 in 1 T",
                              "photon energy / critical energy",
                              "photons per unit E/E_c / all photons",
                              true,
                              true,
                              {}};
  spectrum.series.push_back(ZqCurve("universal spectrum", ZqLogEdges(1e-5, 20.0, 300),
                                    [](double x) { return Number(x) / kNumberNorm; }));
  for (const Emitter& emitter : emitters) {
    ZqStepDriver step(ZqElectron::Definition(), (kGamma - 1.0) * mass, vacuum, {0, 0, 0}, {0, 0, 1},
                      1.0);
    std::vector<double> xs;
    xs.reserve(static_cast<std::size_t>(photons));
    while (xs.size() < static_cast<std::size_t>(photons)) {
      ZqParticleChange* change = emitter.doIt(step);
      for (int i = 0; i < change->GetNumberOfSecondaries(); ++i) {
        xs.push_back(change->GetSecondary(i)->GetDynamicParticle()->GetKineticEnergy() / ecr);
      }
    }
    const std::string name = emitter.name;
    section.checks.push_back(
        {name + ": mean photon energy / critical energy", "", ZqMeanOf(xs).mean, mean,
         kZqValidationStandardErrors * spread / std::sqrt(xs.size()) / mean, false,
         "4 standard errors of " + std::to_string(xs.size()) + " photons"});
    spectrum.series.push_back(ZqDensityHistogram(name, xs, ZqLogEdges(1e-5, 20.0, 60)));
    const double distance = emitter.tableEdges.empty()
                                ? ZqKolmogorovDistance(xs, cdf)
                                : ZqKolmogorovDistanceAt(xs, cdf, emitter.tableEdges);
    section.checks.push_back(
        {name + ": energy distribution (Kolmogorov distance" +
             (emitter.tableEdges.empty() ? ")" : " at its table's edges)"),
         "", distance, 0.0, ZqKolmogorovBound(xs.size()), true,
         "Kolmogorov quantile 0.001 of " + std::to_string(xs.size()) + " photons"});
  }
  section.figures.push_back(spectrum);
  // The closed-form normalisation checks the distribution function's integral.
  section.checks.push_back({"integral of n(x) (reference's own quadrature)", "", NumberBelow(1e6),
                            kNumberNorm, 1e-6, false, "quadrature precision"});
  transport->SetWorldField(nullptr);
  return section;
}
