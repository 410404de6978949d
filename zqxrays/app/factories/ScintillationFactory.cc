// Scintillation light: the yield factor, the fast share of two-component
// materials, rise times, yields by particle type and what their vectors mean
// (the photons of a step's deposit, or of a particle stopping from an
// energy), Birks saturation with the
// materials' Birks constants, and whether a step's photons are tracked before
// their parent.
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/PropertyChecks.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/optical/Scintillation.hh"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>

namespace {
// Decay constants after the particle passed that the time axis covers: the
// light left after them is e^-30 of the total.
constexpr double kDecayConstants = 30.0;

// Photon energies within the span of the materials' component spectra; times
// from the particle's entry into the scintillating volumes to kDecayConstants
// of the longest time constant after it left them.
void SetHistogramDefaults(const ZqVProcess&, const ZqRunConfig& config, const ZqGunPath& path,
                          ZqHistogramAxes& axes) {
  double low = std::numeric_limits<double>::infinity();
  double high = 0.0;
  std::set<std::string> scintillating;
  for (const ZqMaterialConfig& material : config.materials) {
    for (const char* key : {"FASTCOMPONENT", "SLOWCOMPONENT"}) {
      const auto it = material.vectors.find(key);
      if (it != material.vectors.end()) {
        low = std::min(low, it->second.energies.front());
        high = std::max(high, it->second.energies.back());
        scintillating.insert(material.name);
      }
    }
  }
  if (const auto axis = ZqSpectrumAxis(low, high)) {
    axes.energy = *axis;
  }
  axes.time = ZqEmissionTimeAxis(
      config, path,
      [&](const ZqGunPath::Segment& segment) { return scintillating.count(segment.material) > 0; },
      kDecayConstants * ZqLongestTimeConstant(config));
}
} // namespace

void ZqRegisterScintillationFactory(ZqProcessFactory& factory) {
  ZqProcessFactoryEntry entry;
  entry.settings = {{"yield_factor", ZqSettingKind::Number, 0.0},
                    {"fast_yield_share", ZqSettingKind::Number, 0.0, 1.0},
                    {"use_rise_time", ZqSettingKind::Bool},
                    {"by_particle_type", ZqSettingKind::Bool},
                    {"birks_saturation", ZqSettingKind::Bool},
                    {"yield_table", ZqSettingKind::String},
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
    const std::string table = settings.value("yield_table", "deposit");
    if (table != "deposit" && table != "stopping") {
      error = "yield_table: must be \"deposit\" or \"stopping\"";
      return nullptr;
    }
    if (settings.contains("yield_table") && !byParticleType) {
      error = "yield_table: only with by_particle_type, whose yield vectors it reads";
      return nullptr;
    }
    auto process = std::make_unique<ZqScintillation>(name, fOptical);
    process->SetYieldTable(table == "stopping" ? ZqScintillation::YieldTable::kStopping
                                               : ZqScintillation::YieldTable::kStepDeposit);
    process->SetYieldFactor(settings.value("yield_factor", 1.0));
    process->SetFastYieldShare(ZqFastYieldShareSetting(
        settings.contains("fast_yield_share")
            ? std::optional<double>(settings.at("fast_yield_share").get<double>())
            : std::nullopt));
    process->SetUseRiseTime(settings.value("use_rise_time", false));
    process->SetScintillationByParticleType(byParticleType);
    process->SetSaturationModel(birks ? &context.saturation : nullptr);
    process->SetStackPhotonsFirst(settings.value("stack_photons_first", false));
    return process;
  };
  entry.histogramDefaults = SetHistogramDefaults;
  factory.Register("Scintillation", std::move(entry));
}
