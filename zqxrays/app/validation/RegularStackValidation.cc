// The XTR yield of a regular stack of foils against the exact periodic-stack
// amplitude (ZqPeriodicStackYield: the 2N interfaces summed with the
// absorption each photon still meets, the angles resolved on a grid finer
// than every interference resonance), for each regular radiator kind.
#include "zqxrays/app/reports/PeriodicStackYield.hh"
#include "zqxrays/app/validation/ValidationMath.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"
#include "zqxrays/xtr/XTRRegularRadModel.hh"
#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The tables' Lorentz-factor bins are a proton's.
using ZqPhysicalConstants::kProtonMass;
// The stack: polypropylene foils in air.
constexpr double kPlate = 0.015; // mm
constexpr double kGap = 0.2;     // mm
constexpr int kPlates = 20;
// These index the radiator's proton energy grid, and a bin is checked only if the energy table
// reaches that far: with 40 bins or fewer, index 40 would drop out without a message.
constexpr int kBinsChecked[] = {20, 30, 40};
// The exact yield is a costly double integral, so the reference curve takes bins 0, 3, 6 and so
// on, plus the checked bins 20 and 40 that fall between them.
constexpr std::size_t kReferenceEvery = 3; // bins between the reference curve's points

using Maker = std::function<std::unique_ptr<ZqVXTRenergyLoss>(ZqLogicalVolume*, const ZqMaterial*,
                                                              const ZqMaterial*)>;

// Wraps the constructor of one radiator class so that the loop below can treat all kinds alike.
// The stack's dimensions come from the constants above, the same ones the exact yield gets. The
// lambda keeps only the pointer to the name, so pass a string literal or something else that
// outlives it.
template <class Radiator> Maker Make(const char* name) {
  return [name](ZqLogicalVolume* envelope, const ZqMaterial* plate, const ZqMaterial* gas) {
    return std::make_unique<Radiator>(envelope, plate, gas, kPlate, kGap, kPlates, name);
  };
}

// One radiator kind under test. A tolerance of 0 means that its yields are drawn in the figure but
// add no check; the basis is then left empty.
struct Kind {
  const char* name;
  Maker make;
  double tolerance; // relative
  const char* basis;
};

} // namespace

ZqValidationSection ZqValidateRegularStack(const ZqValidationOptions&) {
  ZqValidationSection section;
  section.title = "XTR of a regular stack";
  section.description =
      "20 polypropylene foils of 15 um with 200 um air gaps; each regular radiator kind's yield "
      "per crossing (its energy table, 1 to 91.2 keV) against the exact periodic-stack yield: "
      "the amplitudes of the 2N interfaces summed with the absorption that each photon still "
      "meets on its way out, integrated over theta^2 on a grid that resolves every interference "
      "resonance and over the photon energy. The regular kinds' discrete-mode sums are known to "
      "lie "
      "up to 14 % below it, TranspRegXTRmodel closest to it; TranspRegXTRadiator, whose "
      "transparent approximation leaves out the absorption along the stack, is shown but not "
      "checked on this absorbing stack.";
  // Looked up before it is built, so that a material already present under this name is used again
  // instead of being made twice.
  ZqMaterial* plate = ZqMaterial::GetMaterial("validation polypropylene", false);
  if (plate == nullptr) {
    plate = ZqMaterial::BuildFromFormula("validation polypropylene", "C3H6",
                                         0.9 * CLHEP::g / CLHEP::cm3, kStateSolid);
  }
  const ZqMaterial* air = ZqMaterial::BuildNist("Air, Dry (near sea level)");
  const ZqPeriodicStackYield exact(*plate, *air, kPlate, kGap, kPlates);
  // The tolerances are how far each kind's approximation is known to go; the
  // transparent radiator leaves out the absorption along the stack and is
  // shown, not checked, on this absorbing one.
  const Kind kinds[] = {
      {"RegularXTRadiator", Make<ZqRegularXTRadiator>("RegularXTRadiator"), 0.15,
       "the discrete-mode sum's known deficit, up to 14 %"},
      {"RegularXTRmodel", Make<ZqXTRRegularRadModel>("RegularXTRmodel"), 0.15,
       "the discrete-mode sum's known deficit, up to 14 %"},
      {"TranspRegXTRadiator", Make<ZqTransparentRegXTRadiator>("TranspRegXTRadiator"), 0.0, ""},
      {"TranspRegXTRmodel", Make<ZqXTRTransparentRegRadModel>("TranspRegXTRmodel"), 0.05,
       "5 %, the closest kind"}};
  // The third argument is half the stack's length: 20 periods of 0.215 mm make 4.3 mm, hence 2.15
  // mm.
  ZqBox box("validation stack envelope", 100.0, 100.0, 0.5 * kPlates * (kPlate + kGap));
  ZqValidationFigure figure{"stack-yield",
                            "XTR of 20 polypropylene foils (15 um, 200 um air) per crossing",
                            "Lorentz factor",
                            "photons per crossing",
                            true,
                            false,
                            {}};
  ZqValidationSeries reference{"exact periodic stack", "line", {}, {}};
  for (const Kind& kind : kinds) {
    auto* envelope = new ZqLogicalVolume(&box, air, std::string("validation stack ") + kind.name);
    std::unique_ptr<ZqVXTRenergyLoss> radiator = kind.make(envelope, plate, air);
    radiator->SetVerboseLevel(0);
    // The tables and grids read below are taken after this call, which has to come first.
    radiator->BuildPhysicsTable(*ZqElectron::Definition());
    const ZqPhysicsTable& table = *radiator->GetEnergyTable();
    const ZqPhysicsLogVector& grid = *radiator->GetPhotonEnergyGrid();
    // The exact yield is integrated between the ends of the radiator's own photon grid, so that
    // both numbers count photons of the same energy band.
    const double eMin = grid.Energy(0);
    const double eMax = grid.Energy(grid.GetVectorLength() - 1);
    ZqValidationSeries yields{kind.name, "points", {}, {}};
    for (std::size_t k = 0; k < table.size(); ++k) {
      // The bins are proton kinetic energies, turned into a Lorentz factor by gamma = 1 + T / m: a
      // bin at T = 938.27 MeV stands for gamma 2. The yield depends on the particle through gamma,
      // so the proton mass must be the one used for the grid.
      const double gamma = 1.0 + radiator->GetProtonEnergyGrid()->Energy(k) / kProtonMass;
      // The first entry of a bin's vector is the yield above the lowest photon energy per unit
      // length; times the radiator's thickness it becomes photons per crossing.
      const double yield = (*table[k])[0] * radiator->GetRadiatorThickness();
      yields.x.push_back(gamma);
      yields.y.push_back(yield);
      const bool checked = std::find(std::begin(kBinsChecked), std::end(kBinsChecked),
                                     static_cast<int>(k)) != std::end(kBinsChecked);
      // The address comparison picks out the first kind, which works because the loop takes its
      // elements by reference. The reference curve is thus computed once, at the Lorentz factors
      // and in the photon band of the first kind.
      if (&kind == &kinds[0] && (checked || k % kReferenceEvery == 0)) {
        reference.x.push_back(gamma);
        reference.y.push_back(exact.Photons(gamma, eMin, eMax));
      }
      // With table bins up to 40, the three kinds that have a tolerance give three checks each.
      if (checked && kind.tolerance > 0.0) {
        section.checks.push_back(
            {std::string(kind.name) + ", photons per crossing, gamma " + ZqFormatted("%.0f", gamma),
             "", yield, exact.Photons(gamma, eMin, eMax), kind.tolerance, false, kind.basis});
      }
    }
    figure.series.push_back(yields);
  }
  // The reference is filled during the loop's first pass, so it can join the figure only now; it
  // goes in front of the radiators' points.
  figure.series.insert(figure.series.begin(), reference);
  section.figures.push_back(figure);
  return section;
}
