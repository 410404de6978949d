// Cerenkov light: the step limits by photon count and by loss of speed, and
// whether a step's photons are tracked before their parent. The photons of a
// step are held in memory together, so their number per step is always
// limited: by default to ZqRunLimits::kDefaultCerenkovPhotonsPerStep, at most
// to kMaxCerenkovPhotonsPerStep.
#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/optical/Cerenkov.hh"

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
  factory.Register("Cerenkov", std::move(entry));
}
