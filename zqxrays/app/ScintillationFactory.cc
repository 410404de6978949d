// Scintillation light: the yield factor, the fast share of two-component
// materials, rise times, yields by particle type, Birks saturation with the
// materials' Birks constants, and whether a step's photons are tracked before
// their parent.
#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/optical/Scintillation.hh"

void ZqRegisterScintillationFactory(ZqProcessFactory& factory) {
  ZqProcessFactoryEntry entry;
  entry.settings = {{"yield_factor", ZqSettingKind::Number, 0.0},
                    {"fast_yield_share", ZqSettingKind::Number, 0.0},
                    {"use_rise_time", ZqSettingKind::Bool},
                    {"by_particle_type", ZqSettingKind::Bool},
                    {"birks_saturation", ZqSettingKind::Bool},
                    {"stack_photons_first", ZqSettingKind::Bool}};
  entry.build = [](const std::string& name, const nlohmann::json& settings,
                   const ZqProcessContext& context,
                   std::string& error) -> std::unique_ptr<ZqVProcess> {
    const bool byParticleType = settings.value("by_particle_type", false);
    // Birks saturation is on by default; a material without a Birks constant is not quenched.
    const bool birks = settings.value("birks_saturation", !byParticleType);
    if (birks && byParticleType) {
      error = "birks_saturation: cannot be combined with by_particle_type, whose yields already "
              "give the light of each deposit";
      return nullptr;
    }
    auto process = std::make_unique<ZqScintillation>(name, fOptical);
    process->SetYieldFactor(settings.value("yield_factor", 1.0));
    process->SetFastYieldShare(settings.value("fast_yield_share", 1.0));
    process->SetUseRiseTime(settings.value("use_rise_time", false));
    process->SetScintillationByParticleType(byParticleType);
    process->SetSaturationModel(birks ? &context.saturation : nullptr);
    process->SetStackPhotonsFirst(settings.value("stack_photons_first", false));
    return process;
  };
  factory.Register("Scintillation", std::move(entry));
}
