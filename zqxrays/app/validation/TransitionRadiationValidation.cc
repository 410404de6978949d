// Transition radiation of single interfaces against the textbook spectrum of
// one boundary between media of plasma energies w1 and w2:
//   d2N / dE dtheta^2 = (alpha / pi) (theta^2 / E) (1 / (1/gamma^2 + theta^2 + w1^2/E^2)
//                                                  - 1 / (1/gamma^2 + theta^2 + w2^2/E^2))^2,
// integrated here over theta^2 and E by Simpson's rule in the logarithms, with
// the plasma energies from the materials' electron densities
// (w^2 = 4 pi r_e (hbar c)^2 n_e). Forward X-ray TR at a Mylar-air boundary
// (its tables' mean per crossing and the photons of sampled crossings), and
// the XTR core with its single-interface stack factor (no interference).
#include "zqxrays/app/validation/ValidationMath.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <CLHEP/Random/Random.h>
#include <CLHEP/Units/PhysicalConstants.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The seed is set once, just before the sampled crossings, so their photon counts and energies
// repeat from run to run.
constexpr long kSeed = 4004;
const double kKeV = CLHEP::keV;
// The tables' Lorentz-factor bins are a proton's.
using ZqPhysicalConstants::kProtonMass;
// These are bin indices into the Lorentz-factor grids, not Lorentz factors. The forward process
// and the XTR core are both checked at these indices, and the middle one, 25, also supplies the
// photon energies of the spectrum figure.
constexpr int kBinsChecked[] = {15, 25, 35};

// In CLHEP units a length times (MeV mm)^2 times a density per mm^3 leaves MeV^2. The result is
// already squared, so Boundary divides it by the squared photon energy without squaring it again.
double PlasmaEnergy2(const ZqMaterial& material) {
  return 4.0 * CLHEP::pi * CLHEP::classic_electr_radius * CLHEP::hbarc * CLHEP::hbarc *
         material.GetElectronDensity();
}

// The textbook single-boundary density without alpha / pi.
struct Boundary {
  // The order of the two media does not matter, because Density squares the difference of their
  // terms. Equal values give no radiation at all.
  double w1, w2; // squared plasma energies, MeV^2

  // Energy and gamma must be above zero, since both are divided by. The factor alpha / pi is left
  // out here and applied once in Spectrum, so a direct caller has to add it.
  double Density(double energy, double gamma, double theta2) const {
    const double s = 1.0 / (gamma * gamma) + theta2;
    const double e2 = energy * energy;
    const double d = 1.0 / (s + w1 / e2) - 1.0 / (s + w2 / e2);
    return theta2 / energy * d * d;
  }
  // dN / dE (1/MeV) with squared angles up to maxTheta2.
  double Spectrum(double energy, double gamma, double maxTheta2) const {
    // An integral in the logarithm cannot start at zero, so it starts at 1e-10 of the upper limit.
    // The density falls in proportion to theta2 at small angles, so the piece left out is
    // negligible. The range spans ln(1e10), about 23, which 600 intervals cut into steps of about
    // 0.038.
    return CLHEP::fine_structure_const / CLHEP::pi *
           ZqLogSimpson([&](double v) { return Density(energy, gamma, v); }, 1e-10 * maxTheta2,
                        maxTheta2, 600);
  }
  // Photons per crossing with energies from e1 to e2 (MeV) and squared angles up to maxTheta2.
  double Photons(double gamma, double e1, double e2, double maxTheta2) const {
    // The integrals are nested: each of the 201 energy nodes runs a full angle integral of 601
    // nodes, so one call costs about 120,000 density evaluations. Raising either interval count
    // multiplies the time of every reference point.
    return ZqLogSimpson([&](double e) { return Spectrum(e, gamma, maxTheta2); }, e1, e2, 200);
  }
};

// The grid holds proton kinetic energies T = (gamma - 1) M, hence gamma = 1 + T / M. A node at T =
// M stands for gamma 2.
double BinGamma(const ZqPhysicsLogVector& grid, int k) {
  return 1.0 + grid.Energy(static_cast<std::size_t>(k)) / kProtonMass;
}

// A Mylar foil in an air world, and the touchables of its two volumes.
struct Interface {
  // The logical volumes take pointers to the solids and the placements take pointers to the
  // logical volumes, all of them members of this same object. A copy would still point into the
  // original, so the object is built once and used in place.
  Interface(const ZqMaterial* foilMaterial, const ZqMaterial* airMaterial)
      : worldSolid("validation TR world", 1000.0, 1000.0, 1000.0),
        foilSolid("validation TR foil", 100.0, 100.0, 0.5),
        world(&worldSolid, airMaterial, "validation TR world"),
        foil(&foilSolid, foilMaterial, "validation TR foil"),
        worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "validation TR world", nullptr),
        foilPlacement(nullptr, CLHEP::Hep3Vector(), &foil, "validation TR foil", &world) {}

  // The path runs from the world down to the wanted volume. The world itself gives a path of one
  // entry, and the foil gives world then foil. The placement must belong to this object, since the
  // path starts at its own world.
  ZqTouchableHandle In(const ZqPVPlacement* placement) const {
    std::vector<const ZqVPhysicalVolume*> path{&worldPlacement};
    if (placement != &worldPlacement) {
      path.push_back(placement);
    }
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(path));
  }

  // Members are constructed in the order of declaration, so solids come before the volumes that
  // point to them, and volumes before their placements. Keep this order when adding members.
  ZqBox worldSolid, foilSolid;
  ZqLogicalVolume world, foil;
  ZqPVPlacement worldPlacement, foilPlacement;
};

// The forward-TR tables' mean per crossing from the foil into the air at bin
// k: the average of the energy table's and the angle table's totals.
double TabulatedMean(const ZqForwardXrayTR& process, int firstIsFoil, int k) {
  // Each table holds two blocks of fTotBin rows, one for each order of the two materials. With the
  // foil first, bin k is row k; otherwise it is row fTotBin + k. Entry 0 of a row is its total.
  const std::size_t t = static_cast<std::size_t>(firstIsFoil ? k : ZqForwardXrayTR::fTotBin + k);
  return 0.5 * ((*(*process.GetEnergyIntegralTable())[t])[0] +
                (*(*process.GetAngleIntegralTable())[t])[0]);
}

} // namespace

ZqValidationSection ZqValidateTransitionRadiation(const ZqValidationOptions& options) {
  ZqValidationSection section;
  section.title = "Transition radiation at single interfaces";
  section.description =
      "The textbook single-boundary spectrum (alpha/pi)(theta^2/E)(1/(1/gamma^2 + theta^2 + "
      "w1^2/E^2) - 1/(1/gamma^2 + theta^2 + w2^2/E^2))^2, integrated numerically over theta^2 and "
      "E over each process's photon-energy and angle ranges, for a Mylar-air boundary (plasma "
      "energies from the materials' electron densities). ForwardXrayTR: its tables' mean number "
      "of photons per crossing (energies 1 to 91.2 keV with squared angles up to the bin's "
      "largest, and energies 1 to 100 keV with squared angles up to 49/50 of it, averaged, as "
      "the process averages them) and the photons of sampled crossings of electrons from the "
      "foil into air. XTR core: the yield per crossing of its energy table with the "
      "single-interface stack factor (no interference between interfaces), energies 1 to 91.2 "
      "keV, squared angles up to (50/gamma)^2 within 0.001 and 0.01.";
  const ZqMaterial* mylar = ZqMaterial::BuildNist("Mylar");
  const ZqMaterial* air = ZqMaterial::BuildNist("Air, Dry (near sea level)");
  // The touchables made later hold pointers to the placements in this object, so it must live as
  // long as the step drivers that use them.
  const Interface volumes(mylar, air);
  ZqForwardXrayTR forward(mylar->GetName(), air->GetName(), "ForwardXrayTR");
  const Boundary boundary{PlasmaEnergy2(*mylar), PlasmaEnergy2(*air)};
  const ZqPhysicsLogVector& grid = *forward.GetProtonEnergyGrid();
  const double eMin = ZqForwardXrayTR::fTheMinEnergyTR;
  const double eMax = ZqForwardXrayTR::fTheMaxEnergyTR;
  // With limits of 1 and 100 keV this is 100^0.98, about 91.2 keV, which is one logarithmic step
  // of 50 below the top.
  const double eTop = eMin * std::pow(eMax / eMin, 49.0 / 50.0); // the tables' last node used
  // The reference copies the averaging in TabulatedMean term by term: the first integral stops
  // short in energy, the second stops short in angle by 49/50 = 0.98. If the process changes its
  // ranges, both terms have to follow, or the checks compare different quantities.
  const auto forwardReference = [&](double gamma) {
    const double maxTheta2 = std::clamp(1.0e4 / (gamma * gamma), ZqForwardXrayTR::fTheMinAngle,
                                        ZqForwardXrayTR::fTheMaxAngle);
    return 0.5 * (boundary.Photons(gamma, eMin, eTop, maxTheta2) +
                  boundary.Photons(gamma, eMin, eMax, 0.98 * maxTheta2));
  };
  ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  // The couple indices tell which block of rows describes foil into air, as TabulatedMean needs.
  // Both materials must have a couple by this point, because the results of GetCouple are used
  // directly.
  const bool foilFirst =
      couples->GetCouple(mylar)->GetIndex() < couples->GetCouple(air)->GetIndex();
  CLHEP::HepRandom::setTheSeed(kSeed);
  const int crossings = options.Samples(1000000, 5000000);
  ZqValidationFigure yields{"transition-yield",
                            "Single-interface TR, Mylar-air, per crossing",
                            "Lorentz factor",
                            "photons per crossing",
                            true,
                            true,
                            {}};
  ZqValidationSeries tabulated{"ForwardXrayTR tables", "points", {}, {}};
  ZqValidationSeries sampled{"ForwardXrayTR crossings", "points", {}, {}};
  std::vector<double> spectrumEnergies; // keV, of the middle bin's crossings
  for (int k : kBinsChecked) {
    const double gamma = BinGamma(grid, k);
    const double reference = forwardReference(gamma);
    const double mean = TabulatedMean(forward, foilFirst, k);
    const std::string at = "gamma " + ZqFormatted("%.0f", gamma);
    section.checks.push_back({"ForwardXrayTR tables, photons per crossing, " + at, "", mean,
                              reference, 0.01, false, "1 %, the tables' quadrature"});
    // The bins are defined with the proton mass but the crossing particle is an electron. Only the
    // Lorentz factor is carried over, so the kinetic energy is (gamma - 1) times the electron
    // mass.
    ZqStepDriver step(ZqElectron::Definition(),
                      (gamma - 1.0) * ZqElectron::Definition()->GetPDGMass(), mylar, {0, 0, 0},
                      {0, 0, 1}, 0.5);
    // The step starts in the foil and ends in the world around it. This pair of volumes is what
    // makes it a foil-to-air crossing, matching the row picked by foilFirst.
    step.SetTouchableHandle(volumes.In(&volumes.foilPlacement));
    step.SetPostStepVolume(volumes.In(&volumes.worldPlacement));
    double photons = 0.0;
    for (int i = 0; i < crossings; ++i) {
      ZqParticleChange* change = step.PostStepDoIt(forward);
      photons += change->GetNumberOfSecondaries();
      // The test on k stands in the loop condition, so for the other bins the loop ends at once
      // and only their photon counts are kept.
      for (int j = 0; k == kBinsChecked[1] && j < change->GetNumberOfSecondaries(); ++j) {
        spectrumEnergies.push_back(
            change->GetSecondary(j)->GetDynamicParticle()->GetKineticEnergy() / kKeV);
      }
    }
    const double perCrossing = photons / crossings;
    // For a Poisson count the error is its square root: 10,000 photons in 1,000,000 crossings give
    // a mean of 0.01 and an error of 0.0001. A count of zero is treated as one, so that the error
    // never becomes zero.
    const double error = std::sqrt(std::max(photons, 1.0)) / crossings;
    // The tolerance is relative, so the absolute error is divided by the reference. With a mean
    // and reference of 0.01 and an error of 0.0001 it is 4 x 0.01 + 0.01 = 0.05.
    section.checks.push_back(
        {"ForwardXrayTR crossings, photons per crossing, " + at, "", perCrossing, reference,
         (kZqValidationStandardErrors * error) / reference + 0.01, false,
         "4 Poisson standard errors of " + std::to_string(crossings) + " crossings + 1 %"});
    sampled.x.push_back(gamma);
    sampled.y.push_back(perCrossing);
  }

  // The XTR core on a stack of Mylar foils in air: its single-interface
  // stack factor gives one boundary's yield per crossing, whatever the stack.
  const double plate = 0.025, gap = 0.5;
  const int plates = 10;
  // The envelope is sized from the stack itself: 0.5 x 10 x (0.025 + 0.5) = 2.625. It follows
  // along when the plate, the gap or the number of plates is changed.
  ZqBox envelopeSolid("validation XTR envelope", 100.0, 100.0, 0.5 * plates * (plate + gap));
  auto* envelope = new ZqLogicalVolume(&envelopeSolid, air, "validation XTR envelope");
  ZqVXTRenergyLoss core(envelope, mylar, air, plate, gap, plates, "XTRenergyLoss");
  core.SetVerboseLevel(0);
  // The tables are built here, before the references to them are taken below.
  core.BuildPhysicsTable(*ZqElectron::Definition());
  const ZqPhysicsTable& table = *core.GetEnergyTable();
  const ZqPhysicsLogVector& photonGrid = *core.GetPhotonEnergyGrid();
  // The limits are read from the core's own grid, so the reference covers exactly the photon
  // energies its table covers.
  const double xtrTop = photonGrid.Energy(photonGrid.GetVectorLength() - 1);
  // The factor 2500 is 50 squared. Below gamma 500 the upper limit of 0.01 applies, above about
  // 1581 the lower limit of 0.001; at gamma 1000 the angle range ends at 0.0025.
  const auto xtrReference = [&](double gamma) {
    return boundary.Photons(gamma, photonGrid.Energy(0), xtrTop,
                            std::clamp(2500.0 / (gamma * gamma), 0.001, 0.01));
  };
  ZqValidationSeries xtr{"XTR core (single interface)", "points", {}, {}};
  for (std::size_t k = 0; k < table.size(); ++k) {
    const double gamma = 1.0 + core.GetProtonEnergyGrid()->Energy(k) / kProtonMass;
    // Entry 0 is the row's total, and multiplying by the radiator thickness turns it into the
    // yield that is compared with one boundary.
    const double yield = (*table[k])[0] * core.GetRadiatorThickness();
    xtr.x.push_back(gamma);
    xtr.y.push_back(yield);
    // Every bin becomes a point of the figure, but only the bins listed in kBinsChecked become
    // checks, so the reference integral is not run for the rest here.
    if (std::find(std::begin(kBinsChecked), std::end(kBinsChecked), static_cast<int>(k)) !=
        std::end(kBinsChecked)) {
      section.checks.push_back(
          {"XTR core, single-interface photons per crossing, gamma " + ZqFormatted("%.0f", gamma),
           "", yield, xtrReference(gamma), 0.02, false,
           "2 %, the tables' quadrature and the plate's absorption"});
    }
  }
  std::vector<double> gammas;
  // The Lorentz factors gathered here are also the x values of both textbook curves below, so each
  // curve runs its nested integrals once or twice per bin.
  for (int k = 0; k < ZqForwardXrayTR::fTotBin; ++k) {
    gammas.push_back(BinGamma(grid, k));
    tabulated.x.push_back(gammas.back());
    tabulated.y.push_back(TabulatedMean(forward, foilFirst, k));
  }
  yields.series.push_back(ZqCurve("textbook, ForwardXrayTR ranges", gammas, forwardReference));
  yields.series.push_back(tabulated);
  yields.series.push_back(sampled);
  yields.series.push_back(ZqCurve("textbook, XTR ranges", gammas, xtrReference));
  yields.series.push_back(xtr);
  section.figures.push_back(yields);

  const double gamma = BinGamma(grid, kBinsChecked[1]);
  // This is the same angle limit as in the first term of forwardReference, so the textbook curve
  // and the yield check agree on the range.
  const double maxTheta2 = std::clamp(1.0e4 / (gamma * gamma), ZqForwardXrayTR::fTheMinAngle,
                                      ZqForwardXrayTR::fTheMaxAngle);
  ZqValidationFigure spectrum{"transition-spectrum",
                              "ForwardXrayTR spectrum, Mylar-air, gamma " +
                                  ZqFormatted("%.0f", gamma),
                              "photon energy (keV)",
                              "photons per crossing per keV",
                              true,
                              true,
                              {}};
  // The scale is the mean number of photons per crossing, so the bins add up to that mean rather
  // than to 1. For example, 20,000 photons in 1,000,000 crossings give 0.02. The 40 bins cover two
  // decades, each edge being about 1.122 times the one before.
  spectrum.series.push_back(
      ZqDensityHistogram("ForwardXrayTR crossings", spectrumEnergies, ZqLogEdges(1.0, 100.0, 40),
                         static_cast<double>(spectrumEnergies.size()) / crossings));
  // The energy is converted to MeV going in, and the density from per MeV to per keV coming out.
  // Both factors are needed: 5 photons per MeV are 0.005 per keV.
  spectrum.series.push_back(ZqCurve("textbook", ZqLogEdges(1.0, 100.0, 200), [&](double keV) {
    return boundary.Spectrum(keV * kKeV, gamma, maxTheta2) * kKeV;
  }));
  section.figures.push_back(spectrum);
  return section;
}
