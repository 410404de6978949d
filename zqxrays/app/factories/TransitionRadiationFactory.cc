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
#include <string>
#include <vector>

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
// direction up to the tables' largest angle, to which the chord of a step
// bent by a field adds up to kLargestChordAngle; times from the first
// crossing between the two materials to the last.
void SetHistogramDefaults(const ZqVProcess& process, const ZqRunConfig& config,
                          const ZqGunPath& path, ZqHistogramAxes& axes) {
  if (const auto axis =
          ZqSpectrumAxis(ZqForwardXrayTR::fTheMinEnergyTR, ZqForwardXrayTR::fTheMaxEnergyTR)) {
    axes.energy = *axis;
  }
  const double bend = config.magneticField.mag2() > 0.0 ? kLargestChordAngle : 0.0;
  axes.angle =
      ZqDefaultAxis(0.0, ZqRoundUp(std::sqrt(ZqForwardXrayTR::fTheMaxAngle) + bend), false);
  const ZqProcessConfig& entry = ZqProcessEntry(config, process.GetProcessName());
  const std::string first = entry.settings.value("first_material", "");
  const std::string second = entry.settings.value("second_material", "");
  // The crossings: where a segment of one material follows one of the other.
  std::vector<double> crossings;
  const std::vector<ZqGunPath::Segment>& segments = path.GetSegments();
  for (std::size_t i = 1; i < segments.size(); ++i) {
    const std::string& before = segments[i - 1].material;
    const std::string& after = segments[i].material;
    if ((before == first && after == second) || (before == second && after == first)) {
      crossings.push_back(segments[i].start);
    }
  }
  const auto window =
      crossings.empty() ? std::nullopt : path.Between(crossings.front(), crossings.back());
  if (window) {
    const auto [min, max] = ZqRoundedRange(window->earliest, window->latest);
    axes.time = ZqDefaultAxis(min, max, false);
  } else {
    axes.time = ZqDefaultAxis(0.0, ZqTransitTimeBound(config, 0.0), false);
  }
}
} // namespace

void ZqRegisterTransitionRadiationFactory(ZqProcessFactory& factory) {
  ZqProcessPlug entry;
  entry.kind.settings = {{"first_material", ZqSettingKind::String},
                         {"second_material", ZqSettingKind::String}};
  entry.build = [](const std::string& name, const nlohmann::json& settings,
                   const ZqProcessContext&) -> std::unique_ptr<ZqVProcess> {
    const std::string first = settings.value("first_material", "");
    const std::string second = settings.value("second_material", "");
    const std::set<std::string> filling = FillingMaterials();
    for (const auto& [key, material] :
         {std::pair{"first_material", first}, std::pair{"second_material", second}}) {
      if (filling.count(material) == 0) {
        throw ZqConfigError{key, "\"" + material +
                                     "\" is not the material of the world or of a layer; "
                                     "allowed: " +
                                     ZqQuotedNames({filling.begin(), filling.end()})};
      }
    }
    if (first == second) {
      throw ZqConfigError{"second_material", "must differ from first_material"};
    }
    return std::make_unique<ZqForwardXrayTR>(first, second, name);
  };
  entry.histogramDefaults = SetHistogramDefaults;
  factory.Register("ForwardXrayTR", std::move(entry));
}
