// Scintillation light: the yield factor, the fast share of two-component
// materials, rise times, yields by particle type and what their vectors mean
// (the photons of a step's deposit, or of a particle stopping from an
// energy), Birks saturation with the
// materials' Birks constants, and whether a step's photons are tracked before
// their parent.
#include "zqxrays/app/config/ConfigFields.hh"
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
using ZqConfigFields::Fail;
using ZqConfigFields::Text;

// The materials that fill the world or a layer: those a track can step in.
std::vector<const ZqMaterialConfig*> FillingMaterials(const ZqRunConfig& config) {
  std::set<std::string> names = {config.world.material};
  for (const ZqLayerConfig& layer : config.layers) {
    names.insert(layer.material);
  }
  std::vector<const ZqMaterialConfig*> filling;
  for (const ZqMaterialConfig& material : config.materials) {
    if (names.count(material.name) > 0) {
      filling.push_back(&material);
    }
  }
  return filling;
}

void RequireConstant(const ZqMaterialConfig& material, const std::string& key,
                     const std::string& why) {
  if (material.constants.count(key) == 0) {
    Fail(material.field + ".constants." + key, "missing; " + why);
  }
}

// The decay and rise time of one component ("FAST" or "SLOW"): a rise time
// needs a decay time above 0, or the emission time could never be drawn, and
// at most kMaxRiseToDecay times it, since drawing one time takes 1 + rise/decay
// tries on average.
void CheckComponentTimes(const ZqMaterialConfig& material, const std::string& component,
                         bool riseTime, const std::string& why) {
  const std::string decay = component + "TIMECONSTANT";
  const std::string rise = component + "SCINTILLATIONRISETIME";
  RequireConstant(material, decay, why);
  if (!riseTime) {
    return;
  }
  RequireConstant(material, rise, why + " with use_rise_time");
  const double riseValue = material.constants.at(rise);
  const double decayValue = material.constants.at(decay);
  if (riseValue > 0.0 && decayValue <= 0.0) {
    Fail(material.field + ".constants." + decay,
         "must be greater than 0 with a rise time above 0 (" + rise + ")");
  }
  if (riseValue > ZqRunLimits::kMaxRiseToDecay * decayValue) {
    Fail(material.field + ".constants." + rise, "must be at most " +
                                                    Text(ZqRunLimits::kMaxRiseToDecay) + " times " +
                                                    decay + " (" + Text(decayValue) + " ns)");
  }
}

// The light of a deposit cannot carry more energy than the deposit: photons of
// at least the lowest energy of the material's spectra, SCINTILLATIONYIELD x
// yield_factor per MeV (or the yields by particle type over their deposited
// energies) at most 1 / that energy. A step's photons are not bounded
// otherwise: beyond what a particle change holds at once they go to the host
// in batches.
void CheckLightEnergy(const ZqMaterialConfig& material, const ZqProcessConfig& process,
                      bool byType) {
  double lowest = std::numeric_limits<double>::infinity(); // MeV
  std::string spectrum;
  for (const char* key : {"FASTCOMPONENT", "SLOWCOMPONENT"}) {
    const auto it = material.vectors.find(key);
    if (it != material.vectors.end() && it->second.energies.front() < lowest) {
      lowest = it->second.energies.front();
      spectrum = key;
    }
  }
  const double most = 1.0 / lowest; // photons per MeV
  const std::string photons = "photons of at least " + Text(lowest * 1e6) + " eV (the lowest " +
                              "energy of " + spectrum + ") would carry more energy than was " +
                              "deposited: at most " + Text(most) + " per MeV";
  if (byType) {
    for (const auto& [key, vector] : material.vectors) {
      const double largest = *std::max_element(vector.values.begin(), vector.values.end());
      if (key.find("SCINTILLATIONYIELD") != std::string::npos &&
          largest > most * vector.energies.back()) {
        Fail(material.field + ".properties." + key + ".values",
             Text(largest) + " photons for deposits up to " + Text(vector.energies.back()) +
                 " MeV: " + photons);
      }
    }
    return;
  }
  const double factor = process.settings.value("yield_factor", 1.0);
  const double yield = material.constants.at("SCINTILLATIONYIELD");
  if (yield * factor > most) {
    const bool byFactor = process.settings.contains("yield_factor");
    Fail(byFactor ? process.field + ".yield_factor"
                  : material.field + ".constants.SCINTILLATIONYIELD",
         "SCINTILLATIONYIELD " + Text(yield) + " per MeV x yield_factor " + Text(factor) + ": " +
             photons);
  }
}

// Every constant and vector a scintillation process reads in a scintillating
// material (one with FASTCOMPONENT or SLOWCOMPONENT), present and usable.
void CheckScintillator(const ZqMaterialConfig& material, const ZqProcessConfig& process) {
  const bool fast = material.vectors.count("FASTCOMPONENT") > 0;
  const bool slow = material.vectors.count("SLOWCOMPONENT") > 0;
  if (!fast && !slow) {
    return;
  }
  const bool byType = process.settings.value("by_particle_type", false);
  const bool riseTime = process.settings.value("use_rise_time", false);
  const std::string why = process.field + " (" + process.type + ") reads it in this material";
  if (byType && material.vectors.count("ELECTRONSCINTILLATIONYIELD") == 0) {
    Fail(material.field + ".properties.ELECTRONSCINTILLATIONYIELD",
         "missing; " + process.field +
             " (by_particle_type) falls back to it for every particle "
             "without a yield of its own");
  }
  if (!byType) {
    RequireConstant(material, "SCINTILLATIONYIELD", why);
  }
  RequireConstant(material, "RESOLUTIONSCALE", why);
  if (fast && slow) {
    RequireConstant(material, "YIELDRATIO", why + " (it has FASTCOMPONENT and SLOWCOMPONENT)");
  }
  if (fast) {
    CheckComponentTimes(material, "FAST", riseTime, why);
  }
  if (slow) {
    CheckComponentTimes(material, "SLOW", riseTime, why);
  }
  CheckLightEnergy(material, process, byType);
}

// What the process reads of every material a track can step in.
void CheckScintillators(const ZqProcessConfig& process, const ZqRunConfig& config) {
  for (const ZqMaterialConfig* material : FillingMaterials(config)) {
    CheckScintillator(*material, process);
  }
}
} // namespace

void ZqRegisterScintillationFactory(ZqProcessFactory& factory) {
  ZqProcessPlug entry;
  entry.kind.check = &CheckScintillators;
  entry.kind.settings = {{"yield_factor", ZqSettingKind::Number, 0.0},
                         {"fast_yield_share", ZqSettingKind::Number, 0.0, 1.0},
                         {"use_rise_time", ZqSettingKind::Bool},
                         {"by_particle_type", ZqSettingKind::Bool},
                         {"birks_saturation", ZqSettingKind::Bool},
                         {"yield_table", ZqSettingKind::String},
                         {"stack_photons_first", ZqSettingKind::Bool}};
  entry.build = [](const std::string& name, const nlohmann::json& settings,
                   const ZqProcessContext& context) -> std::unique_ptr<ZqVProcess> {
    const bool byParticleType = settings.value("by_particle_type", false);
    // Birks saturation is on by default; a material without a Birks constant is not quenched.
    const bool birks = settings.value("birks_saturation", !byParticleType);
    if (birks && byParticleType) {
      throw ZqConfigError{"birks_saturation", "cannot be combined with by_particle_type, whose "
                                              "yields already give the light of each deposit"};
    }
    const std::string table = settings.value("yield_table", "deposit");
    if (table != "deposit" && table != "stopping") {
      throw ZqConfigError{"yield_table", "must be \"deposit\" or \"stopping\""};
    }
    if (settings.contains("yield_table") && !byParticleType) {
      throw ZqConfigError{"yield_table",
                          "only with by_particle_type, whose yield vectors it reads"};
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
