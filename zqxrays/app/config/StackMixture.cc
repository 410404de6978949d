#include "zqxrays/app/config/StackMixture.hh"

#include "zqxrays/binding/materials/Material.hh"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using Composition = std::vector<std::pair<const ZqElement*, double>>;

// The elements of a material by mass, each share scaled.
void AddElements(const ZqMaterial& material, double share, Composition& composition) {
  for (std::size_t i = 0; i < material.GetNumberOfElements(); ++i) {
    composition.emplace_back(material.GetElement(i), share * material.GetFractionVector()[i]);
  }
}

// Whether an existing material is this mixture: its density and each
// element's share agree to rounding.
bool SameMixture(const ZqMaterial& material, double density, const Composition& composition) {
  const auto close = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::abs(b); };
  if (!close(material.GetDensity(), density)) {
    return false;
  }
  for (std::size_t i = 0; i < material.GetNumberOfElements(); ++i) {
    double share = 0.0;
    for (const auto& [element, fraction] : composition) {
      share += element == material.GetElement(i) ? fraction : 0.0;
    }
    if (!(std::abs(material.GetFractionVector()[i] - share) <= 1e-9)) {
      return false;
    }
  }
  return true;
}

} // namespace

std::string ZqStackMixtureName(const ZqStackMixtureConfig& mixture) {
  char thicknesses[2][32];
  std::snprintf(thicknesses[0], sizeof thicknesses[0], "%.6g", mixture.plateThickness);
  std::snprintf(thicknesses[1], sizeof thicknesses[1], "%.6g", mixture.gasThickness);
  return std::string(kZqStackMixture) + " of " + thicknesses[0] + " mm " + mixture.plate + " and " +
         thicknesses[1] + " mm " + mixture.gas;
}

double ZqStackMixturePlateShare(const ZqStackMixtureConfig& mixture, const ZqMaterial& plate,
                                const ZqMaterial& gas) {
  const double plateMass = plate.GetDensity() * mixture.plateThickness;
  return plateMass / (plateMass + gas.GetDensity() * mixture.gasThickness);
}

ZqMaterial* ZqBuildStackMixture(const ZqStackMixtureConfig& mixture, const ZqMaterial& plate,
                                const ZqMaterial& gas, std::string& why) {
  const double period = mixture.plateThickness + mixture.gasThickness;
  const double density =
      (plate.GetDensity() * mixture.plateThickness + gas.GetDensity() * mixture.gasThickness) /
      period;
  const double share = ZqStackMixturePlateShare(mixture, plate, gas);
  Composition composition;
  AddElements(plate, share, composition);
  AddElements(gas, 1.0 - share, composition);
  const std::string name = ZqStackMixtureName(mixture);
  if (ZqMaterial* existing = ZqMaterial::GetMaterial(name, false)) {
    if (SameMixture(*existing, density, composition)) {
      return existing;
    }
    why = "a material named \"" + name +
          "\" exists already with another composition (materials live as long as the process)";
    return nullptr;
  }
  ZqMaterial* material = ZqMaterial::Build(name, density, composition, plate.GetState());
  if (material == nullptr) {
    why = "the host cannot build the stack mixture \"" + name + "\"";
  }
  return material;
}
