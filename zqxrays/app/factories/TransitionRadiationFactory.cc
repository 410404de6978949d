// Transition radiation at interfaces: forward X-ray TR between two named media
// of the set-up. Its tables are built from the couples of the world and the
// layers, so both media must fill some volume.
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"

#include <cmath>
#include <set>

namespace {
// The names of the materials that fill some volume of the set-up.
std::set<std::string> FillingMaterials() {
  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  std::set<std::string> names;
  for (std::size_t i = 0; i < couples->GetTableSize(); ++i) {
    names.insert(couples->GetMaterialCutsCouple(i)->GetMaterial()->GetName());
  }
  return names;
}

// Photon energies over the range of the tables; angles to the particle's
// direction up to the tables' largest angle, which is the angle to the step's
// chord too when no field bends the track.
void SetHistogramDefaults(const ZqVProcess&, const ZqRunConfig& config, ZqHistogramAxes& axes) {
  if (const auto axis =
          ZqSpectrumAxis(ZqForwardXrayTR::fTheMinEnergyTR, ZqForwardXrayTR::fTheMaxEnergyTR)) {
    axes.energy = *axis;
  }
  if (config.magneticField.mag2() == 0.0) {
    axes.angle.max = ZqRoundUp(std::sqrt(ZqForwardXrayTR::fTheMaxAngle));
  }
}
} // namespace

void ZqRegisterTransitionRadiationFactory(ZqProcessFactory& factory) {
  ZqProcessFactoryEntry entry;
  entry.settings = {{"first_material", ZqSettingKind::String},
                    {"second_material", ZqSettingKind::String}};
  entry.build = [](const std::string& name, const nlohmann::json& settings, const ZqProcessContext&,
                   std::string& error) -> std::unique_ptr<ZqVProcess> {
    const std::string first = settings.value("first_material", "");
    const std::string second = settings.value("second_material", "");
    const std::set<std::string> filling = FillingMaterials();
    for (const auto& [key, material] :
         {std::pair{"first_material", first}, std::pair{"second_material", second}}) {
      if (filling.count(material) == 0) {
        error = std::string(key) + ": \"" + material +
                "\" is not the material of the world or of a layer; allowed: " +
                ZqQuotedNames({filling.begin(), filling.end()});
        return nullptr;
      }
    }
    if (first == second) {
      error = "second_material: must differ from first_material";
      return nullptr;
    }
    return std::make_unique<ZqForwardXrayTR>(first, second, name);
  };
  entry.histogramDefaults = SetHistogramDefaults;
  factory.Register("ForwardXrayTR", std::move(entry));
}
