// Transition radiation at interfaces: forward X-ray TR between two named media
// of the set-up. Its tables are built from the couples of the world and the
// layers, so both media must fill some volume.
#include "zqxrays/app/HistogramDefaults.hh"
#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"

#include <cmath>

namespace {
// Whether some volume of the set-up is made of the material of this name.
bool FillsAVolume(const std::string& materialName) {
  const ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  for (std::size_t i = 0; i < couples->GetTableSize(); ++i) {
    if (couples->GetMaterialCutsCouple(i)->GetMaterial()->GetName() == materialName) {
      return true;
    }
  }
  return false;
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
    for (const auto& [key, material] :
         {std::pair{"first_material", first}, std::pair{"second_material", second}}) {
      if (!FillsAVolume(material)) {
        error = std::string(key) + ": \"" + material +
                "\" is not the material of the world or of a layer";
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
