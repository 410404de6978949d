// Cerenkov light: the step limits by photon count and by loss of speed, and
// whether a step's photons are tracked before their parent. The photons of a
// step are held in memory together, so their number per step is always
// limited: by default to ZqRunLimits::kDefaultCerenkovPhotonsPerStep, at most
// to kMaxCerenkovPhotonsPerStep.
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/optical/Cerenkov.hh"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {
// Photon energies within the span of the materials' "RINDEX" energies. The
// photon of index n leaves a particle of speed beta at cos theta =
// 1 / (beta n) to the step's chord, so the angles lie between those of the
// slowest speed in the radiating volumes with their smallest index and of the
// gun's speed with their largest (in a field the chord bends away from the
// direction by up to kLargestChordAngle); times while the particle crosses them.
void SetHistogramDefaults(const ZqVProcess&, const ZqRunConfig& config, const ZqGunPath& path,
                          ZqHistogramAxes& axes) {
  double low = std::numeric_limits<double>::infinity();
  double high = 0.0;
  std::map<std::string, std::pair<double, double>> indices; // smallest and largest
  for (const ZqMaterialConfig& material : config.materials) {
    const auto it = material.vectors.find("RINDEX");
    if (it != material.vectors.end()) {
      low = std::min(low, it->second.energies.front());
      high = std::max(high, it->second.energies.back());
      const std::vector<double>& n = it->second.values;
      indices[material.name] = {*std::min_element(n.begin(), n.end()),
                                *std::max_element(n.begin(), n.end())};
    }
  }
  if (const auto axis = ZqSpectrumAxis(low, high)) {
    axes.energy = *axis;
  }
  // Materials whose largest index stays below threshold at the gun's speed
  // make no light (air beside aerogel, say).
  for (auto it = indices.begin(); it != indices.end();) {
    it = path.GetGunBeta() * it->second.second > 1.0 ? std::next(it) : indices.erase(it);
  }
  const auto refractive = [&](const ZqGunPath::Segment& segment) {
    return indices.count(segment.material) > 0;
  };
  const auto window = path.Within(refractive);
  double smallest = std::numeric_limits<double>::infinity();
  double largest = 1.0;
  for (const auto& entry : indices) {
    const auto& [name, range] = entry;
    const auto& segments = path.GetSegments();
    // The lambda takes the entry, not the binding, which C++17 cannot capture.
    const bool crossed =
        std::any_of(segments.begin(), segments.end(),
                    [&entry](const ZqGunPath::Segment& s) { return s.material == entry.first; });
    if (!window || crossed) {
      smallest = std::min(smallest, range.first);
      largest = std::max(largest, range.second);
    }
  }
  const double fastest = path.GetGunBeta() * largest;
  if (indices.empty()) {
    return; // no light at all
  }
  const double slowest = window ? window->slowestBeta * smallest : 0.0;
  const double bend = config.magneticField.mag2() > 0.0 ? kLargestChordAngle : 0.0;
  const double narrowest = slowest > 1.0 && bend == 0.0 ? std::acos(1.0 / slowest) : 0.0;
  const auto [min, max] = ZqRoundedRange(narrowest, std::acos(1.0 / fastest) + bend);
  axes.angle = ZqDefaultAxis(min, std::min(max, axes.angle.max), false);
  axes.time = ZqEmissionTimeAxis(config, path, refractive);
}
// No light without a refractive index where the particle goes.
std::vector<std::string> NoIndexWarnings(const ZqProcessConfig&, const ZqRunConfig& config) {
  for (const ZqMaterialConfig& material : config.materials) {
    const std::string& name = material.name;
    const bool filling = name == config.world.material ||
                         std::any_of(config.layers.begin(), config.layers.end(),
                                     [&](const ZqLayerConfig& l) { return l.material == name; });
    if (filling && material.vectors.count("RINDEX") > 0) {
      return {};
    }
  }
  return {"no material of the world or the layers has a RINDEX property: this process makes no "
          "photons"};
}
} // namespace

void ZqRegisterCerenkovFactory(ZqProcessFactory& factory) {
  ZqProcessPlug entry;
  entry.kind.settings = {
      {"max_photons_per_step", ZqSettingKind::Integer, 1, ZqRunLimits::kMaxCerenkovPhotonsPerStep},
      {"max_beta_change", ZqSettingKind::Number, 0.0, 1.0},
      {"stack_photons_first", ZqSettingKind::Bool}};
  entry.warnings = &NoIndexWarnings;
  entry.build = [](const std::string& name, const nlohmann::json& settings,
                   const ZqProcessContext&) -> std::unique_ptr<ZqVProcess> {
    auto process = std::make_unique<ZqCerenkov>(name, fOptical);
    process->SetPhotonsPerStepLimit(
        settings.value("max_photons_per_step", ZqRunLimits::kDefaultCerenkovPhotonsPerStep));
    process->SetBetaChangeLimit(settings.value("max_beta_change", 0.0));
    process->SetStackPhotonsFirst(settings.value("stack_photons_first", false));
    return process;
  };
  entry.histogramDefaults = SetHistogramDefaults;
  factory.Register("Cerenkov", std::move(entry));
}
