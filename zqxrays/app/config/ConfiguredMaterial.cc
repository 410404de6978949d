#include "zqxrays/app/config/ConfiguredMaterial.hh"

#include "zqxrays/app/config/NistNames.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <map>
#include <tuple>

namespace {

// What a formula or element material was built from.
using Definition = std::tuple<ZqMaterialSource, std::string, double, ZqState>;

Definition DefinitionOf(const ZqMaterialConfig& entry) {
  return {entry.source, entry.formula, entry.density, entry.state};
}

// The formula and element materials built through this file, by name.
std::map<std::string, Definition>& Built() {
  static std::map<std::string, Definition> built;
  return built;
}

ZqMaterial* Build(const ZqMaterialConfig& entry) {
  switch (entry.source) {
  case ZqMaterialSource::Nist:
    return ZqMaterial::BuildNist(entry.name, entry.state);
  case ZqMaterialSource::Formula:
    return ZqMaterial::BuildFromFormula(entry.name, entry.formula, entry.density, entry.state);
  case ZqMaterialSource::Element:
    return ZqMaterial::BuildElementary(entry.name, entry.formula, entry.density, entry.state);
  }
  return nullptr;
}

} // namespace

ZqMaterial* ZqBuildConfiguredMaterial(const ZqMaterialConfig& entry, std::string& why) {
  if (entry.source == ZqMaterialSource::Nist && ZqMaterial::FindNistName(entry.name).empty()) {
    why = ZqUnknownNistName(entry.name);
    return nullptr;
  }
  if (entry.source != ZqMaterialSource::Nist) {
    const auto it = Built().find(entry.name);
    if (it != Built().end()) {
      if (it->second == DefinitionOf(entry)) {
        return ZqMaterial::GetMaterial(entry.name, false);
      }
      why = "a material named \"" + entry.name +
            "\" exists already with another definition (materials live as long as the process)";
      return nullptr;
    }
  }
  ZqMaterial* material = Build(entry);
  if (material == nullptr) {
    why = "the host cannot build this material";
  } else if (entry.source != ZqMaterialSource::Nist) {
    Built().emplace(entry.name, DefinitionOf(entry));
  }
  return material;
}
