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
#include <limits>

namespace {
// Photon energies within the span of the materials' "RINDEX" energies; angles
// to the step's chord up to acos(1 / n) at the largest index (beta = 1).
void SetHistogramDefaults(const ZqVProcess&, const ZqRunConfig& config, ZqHistogramAxes& axes) {
  double low = std::numeric_limits<double>::infinity();
  double high = 0.0;
  double largestIndex = 1.0;
  for (const ZqMaterialConfig& material : config.materials) {
    const auto it = material.vectors.find("RINDEX");
    if (it != material.vectors.end()) {
      low = std::min(low, it->second.energies.front());
      high = std::max(high, it->second.energies.back());
      const std::vector<double>& n = it->second.values;
      largestIndex = std::max(largestIndex, *std::max_element(n.begin(), n.end()));
    }
  }
  if (const auto axis = ZqSpectrumAxis(low, high)) {
    axes.energy = *axis;
  }
  if (largestIndex > 1.0) {
    axes.angle.max = std::min(ZqRoundUp(std::acos(1.0 / largestIndex)), axes.angle.max);
  }
}
} // namespace

void ZqRegisterCerenkovFactory(ZqProcessFactory& factory) {
  ZqProcessFactoryEntry entry;
  entry.settings = {
      {"max_photons_per_step", ZqSettingKind::Integer, 1, ZqRunLimits::kMaxCerenkovPhotonsPerStep},
      {"max_beta_change", ZqSettingKind::Number, 0.0, 1.0},
      {"stack_photons_first", ZqSettingKind::Bool}};
  entry.build = [](const std::string& name, const nlohmann::json& settings, const ZqProcessContext&,
                   std::string&) -> std::unique_ptr<ZqVProcess> {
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
