// Stopping powers and ranges of the loss tables against the published values
// the test suite holds them to (PublishedStoppingPowers.hh).
#include "zqxrays/app/validation/PublishedStoppingPowers.hh"
#include "zqxrays/app/validation/ValidationMath.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <algorithm>
#include <cfloat>

namespace {

// MeV/mm -> MeV cm2/g (and mm -> g/cm2, the other way round) for a material.
double GramsPerCm2PerMm(const ZqMaterial& material) {
  // 1 mm is 0.1 cm, so water at 1 g/cm3 gives 0.1. Divide a stopping power by it and multiply a
  // range: 0.7289 MeV/mm becomes 7.289 MeV cm2/g, and 77.18 mm becomes 7.718 g/cm2.
  return 0.1 * material.GetDensity() / (CLHEP::g / CLHEP::cm3);
}

// The switch has no default, so that a compiler can warn when an enumerator is added without a
// name here.
const char* QuantityName(ZqPublishedQuantity quantity) {
  switch (quantity) {
  case ZqPublishedQuantity::StoppingPower:
    return "stopping power";
  case ZqPublishedQuantity::CollisionStoppingPower:
    return "collision stopping power";
  case ZqPublishedQuantity::CsdaRange:
    return "CSDA range";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

} // namespace

ZqValidationSection ZqValidateStoppingPowers(const ZqValidationOptions&) {
  ZqValidationSection section;
  section.title = "Stopping powers";
  section.description =
      "The loss tables of the stand-in host against published values: NIST PSTAR and ESTAR "
      "stopping powers and CSDA ranges of protons and electrons in liquid water, and the PDG "
      "minimum of the muon stopping power in water, polystyrene, air and BGO. The tolerances are "
      "those the test suite holds the tables to (2 %; 5 % for protons of 1 MeV, where the tables "
      "have no shell corrections).";
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  const ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  const double unit = GramsPerCm2PerMm(*water);
  const ZqIonisationParameters parameters(water);
  ZqValidationFigure figure{"stopping-power",
                            "Proton stopping power in liquid water",
                            "kinetic energy (MeV)",
                            "stopping power (MeV cm2/g)",
                            true,
                            true,
                            {}};
  ZqValidationSeries published{"NIST PSTAR", "points", {}, {}};
  for (const ZqPublishedLoss& entry : kZqPublishedWaterLosses) {
    const ZqParticleDefinition* particle = ZqParticleTable::Instance().Find(entry.particle);
    double value = 0.0;
    std::string unitName = "MeV cm2/g";
    switch (entry.quantity) {
    case ZqPublishedQuantity::StoppingPower:
      value = manager->GetDEDX(particle, entry.kineticEnergy, couples->GetCouple(water)) / unit;
      published.x.push_back(entry.kineticEnergy);
      published.y.push_back(entry.value);
      break;
    case ZqPublishedQuantity::CollisionStoppingPower:
      value = ZqStoppingPower(particle, parameters).CollisionDEDX(entry.kineticEnergy) / unit;
      break;
    case ZqPublishedQuantity::CsdaRange:
      value = manager->GetRange(particle, entry.kineticEnergy, couples->GetCouple(water)) * unit;
      unitName = "g/cm2";
      break;
    }
    section.checks.push_back({std::string(QuantityName(entry.quantity)) + ", " + entry.particle +
                                  " " + ZqFormatted("%g", entry.kineticEnergy) + " MeV in water",
                              unitName, value, entry.value, entry.tolerance, false,
                              "the published table's and the model's precision"});
  }
  for (const ZqPublishedMinimumIonisation& entry : kZqPublishedMuonMinima) {
    const ZqMaterial* material = ZqMaterial::BuildNist(entry.material);
    double minimum = DBL_MAX;
    for (double t = 100.0; t < 2000.0; t *= 1.01) {
      minimum = std::min(
          minimum, manager->GetDEDX(ZqMuonPlus::Definition(), t, couples->GetCouple(material)));
    }
    section.checks.push_back({std::string("minimum muon stopping power in ") + entry.material,
                              "MeV cm2/g", minimum / GramsPerCm2PerMm(*material), entry.value,
                              kZqPublishedMinimumTolerance, false, "the PDG tables' precision"});
  }
  std::vector<double> energies;
  std::vector<double> tables;
  for (double t = 1.0; t <= 1.0e4 * 1.0001; t *= 1.1) {
    energies.push_back(t);
    tables.push_back(manager->GetDEDX(ZqProton::Definition(), t, couples->GetCouple(water)) / unit);
  }
  figure.series.push_back({"loss tables", "line", energies, tables});
  figure.series.push_back(published);
  section.figures.push_back(figure);
  return section;
}
