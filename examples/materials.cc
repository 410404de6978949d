// Builds a few real materials of XTR radiators and detectors from xraylib's data
// and prints their density, electron density, plasma energy and linear
// photo-absorption coefficients at 1, 10 and 100 keV.
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/SandiaTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/Ios.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <vector>

namespace {
using ZqPhysicalConstants::kPlasmaCof; // MeV^2 mm^3: squared plasma energy per electron density

// Text for the state column; the default branch catches whatever is not solid, liquid or gas.
const char* StateName(ZqState state) {
  switch (state) {
  case kStateSolid:
    return "solid";
  case kStateLiquid:
    return "liquid";
  case kStateGas:
    return "gas";
  default:
    return "undefined";
  }
}
} // namespace

int main() {
  const std::vector<const ZqMaterial*> materials = {
      ZqMaterial::BuildNist("Water, Liquid"),
      ZqMaterial::BuildNist("Polypropylene"),
      ZqMaterial::BuildNist("Mylar"),
      ZqMaterial::BuildNist("Air, Dry (near sea level)"),
      // Xenon gas at 1 atm and room temperature.
      ZqMaterial::BuildElementary("Xenon gas", "Xe", 5.485 * CLHEP::mg / CLHEP::cm3, kStateGas),
  };
  // All materials are checked before anything is printed, so a failed build ends the program
  // without a partial table and the loop below can dereference freely.
  for (const ZqMaterial* material : materials) {
    if (!material) {
      return EXIT_FAILURE; // the warning has been printed
    }
  }

  // Header and rows repeat the same widths, 36 + 8 + 12 + 12 + 10 + 3 * 11 = 111 characters, so a
  // column must be changed in both. The widths are set anew for each item because setw lasts for
  // one output only, while left and right persist.
  const int nameWidth = 36;
  Zqcout << std::left << std::setw(nameWidth) << "material" << std::right << std::setw(8) << "state"
         << std::setw(12) << "density" << std::setw(12) << "n_e" << std::setw(10) << "E_plasma"
         << std::setw(11) << "mu(1 keV)" << std::setw(11) << "mu(10 keV)" << std::setw(11)
         << "mu(100keV)"
         << "\n"
         << std::left << std::setw(nameWidth) << "" << std::right << std::setw(8) << ""
         << std::setw(12) << "[g/cm3]" << std::setw(12) << "[1/mm3]" << std::setw(10) << "[eV]"
         << std::setw(11) << "[1/mm]" << std::setw(11) << "[1/mm]" << std::setw(11) << "[1/mm]"
         << "\n";
  for (const ZqMaterial* material : materials) {
    // The factor is in MeV^2 mm^3 and the density in 1/mm^3, so the root is in MeV; dividing by
    // CLHEP::eV below turns it into the eV of the heading.
    const double plasma = std::sqrt(kPlasmaCof * material->GetElectronDensity());
    Zqcout << std::left << std::setw(nameWidth) << material->GetName() << std::right << std::setw(8)
           << StateName(material->GetState()) << std::scientific << std::setprecision(4)
           << std::setw(12) << material->GetDensity() / (CLHEP::g / CLHEP::cm3)
           << std::setprecision(4) << std::setw(12) << material->GetElectronDensity() << std::fixed
           << std::setprecision(3) << std::setw(10) << plasma / CLHEP::eV << std::scientific
           << std::setprecision(3);
    // These energies must stay in the order of the three mu headings. The scientific format with
    // three decimals set just above still holds here, giving entries such as 1.234e-02 that fit
    // the width of 11.
    for (double energy : {1.0 * CLHEP::keV, 10.0 * CLHEP::keV, 100.0 * CLHEP::keV}) {
      Zqcout << std::setw(11) << material->GetSandiaTable()->GetLinearAbsorption(energy);
    }
    // Resets the number notation only; the precision stays at 3 until the next row sets its own.
    Zqcout << std::defaultfloat << "\n";
  }
  // Rows end in a plain newline, so the stream is flushed once here.
  Zqcout << std::flush;
  return EXIT_SUCCESS;
}
