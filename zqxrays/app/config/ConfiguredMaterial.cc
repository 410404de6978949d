#include "zqxrays/app/config/ConfiguredMaterial.hh"

#include "zqxrays/app/config/NistNames.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <map>
#include <mutex>
#include <tuple>

namespace {

// What a formula or element material was built from.
using Definition = std::tuple<ZqMaterialSource, std::string, double, ZqState>;

// Holds what Build passes on besides the name, which is the map's key. The density is compared
// exactly, so the slightest difference counts as another definition.
Definition DefinitionOf(const ZqMaterialConfig& entry) {
  return {entry.source, entry.formula, entry.density, entry.state};
}

// The host's formula and element materials built through this file: by the
// configuration's name and definition, the host's material. The host keeps
// its materials for the life of the process, so this only remembers which of
// them an entry may share; it never refuses one.
struct Built {
  std::mutex lock;
  std::map<std::pair<std::string, Definition>, ZqMaterial*> materials;
};

Built& BuiltMaterials() {
  static Built built;
  return built;
}

// A host name for a configuration's name: the name itself while the host has
// no material of it, else "name (2)", "name (3)", ... (host names are unique).
std::string FreeHostName(const std::string& name) {
  std::string host = name;
  for (int k = 2; ZqMaterial::GetMaterial(host, false) != nullptr; ++k) {
    host = name + " (" + std::to_string(k) + ")";
  }
  return host;
}

ZqMaterial* Build(const ZqMaterialConfig& entry, const std::string& hostName) {
  switch (entry.source) {
  case ZqMaterialSource::Nist:
    return ZqMaterial::BuildNist(entry.name, entry.state);
  case ZqMaterialSource::Formula:
    return ZqMaterial::BuildFromFormula(hostName, entry.formula, entry.density, entry.state);
  case ZqMaterialSource::Element:
    return ZqMaterial::BuildElementary(hostName, entry.formula, entry.density, entry.state);
  }
  return nullptr;
}

} // namespace

ZqMaterial* ZqBuildConfiguredMaterial(const ZqMaterialConfig& entry, std::string& why) {
  if (entry.source == ZqMaterialSource::Nist && ZqMaterial::FindNistName(entry.name).empty()) {
    why = ZqUnknownNistName(entry.name);
    return nullptr;
  }
  if (entry.source == ZqMaterialSource::Nist) {
    ZqMaterial* material = Build(entry, entry.name);
    if (material == nullptr) {
      why = "the host cannot build this material";
    }
    return material;
  }
  Built& built = BuiltMaterials();
  const std::lock_guard<std::mutex> guard(built.lock);
  const auto key = std::make_pair(entry.name, DefinitionOf(entry));
  if (const auto it = built.materials.find(key); it != built.materials.end()) {
    return it->second;
  }
  ZqMaterial* material = Build(entry, FreeHostName(entry.name));
  if (material == nullptr) {
    why = "the host cannot build this material";
  } else {
    built.materials.emplace(key, material);
  }
  return material;
}
