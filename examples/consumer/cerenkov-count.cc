// Cerenkov light of a 1 GeV muon in 1 cm of water, with libZqxrays alone.
#include "zqxrays/Units.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <iostream>

int main() {
  using namespace ZqUnits;
  // Liquid water from the NIST compounds, with a refractive index from 2 to 3.5 eV.
  ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  auto* properties = new ZqMaterialPropertiesTable();
  properties->AddProperty("RINDEX", {2.0 * eV, 2.5 * eV, 3.0 * eV, 3.5 * eV},
                          {1.330, 1.334, 1.339, 1.345});
  water->SetMaterialPropertiesTable(properties);
  ZqCerenkov cerenkov; // tabulates the materials that exist now: build them first
  // A 1 GeV muon from the origin along z, one step of 1 cm.
  ZqStepDriver step(ZqMuonMinus::Definition(), 1.0 * GeV, water, {0, 0, 0}, {0, 0, 1}, 1.0 * cm);
  const auto photons = step.Run(cerenkov);
  std::cout << photons.size() << " Cerenkov photons in 1 cm of water\n";
  return photons.empty() ? 1 : 0;
}
