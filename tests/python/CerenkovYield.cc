// The C++ side of the Python module's Cerenkov test: reads a refractive index
// and (charge, beta) pairs from standard input and prints the mean number of
// Cerenkov photons per mm of each as ZqCerenkov computes it, to 17 digits.
//
// Input: a line of photon energies in eV, a line of indices, then one
// "charge beta" pair per line. Output: one number per pair.
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
std::vector<double> ReadLine(double unit) {
  std::string line;
  std::getline(std::cin, line);
  std::istringstream in(line);
  std::vector<double> values;
  for (double x; in >> x;) {
    values.push_back(x * unit);
  }
  return values;
}
} // namespace

int main() {
  const std::vector<double> energies = ReadLine(CLHEP::eV);
  const std::vector<double> indices = ReadLine(1.0);
  ZqMaterial* water = ZqMaterial::BuildNist("Water, Liquid");
  auto* properties = new ZqMaterialPropertiesTable();
  const ZqPhysicsOrderedFreeVector* rindex = properties->AddProperty("RINDEX", energies, indices);
  water->SetMaterialPropertiesTable(properties);
  const ZqCerenkov cerenkov;
  for (double charge, beta; std::cin >> charge >> beta;) {
    std::printf("%.17g\n", cerenkov.GetAverageNumberOfPhotons(charge, beta, water, rindex));
  }
  return rindex != nullptr ? 0 : 1;
}
