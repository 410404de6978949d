#include "zqxrays/app/ConfiguredRun.hh"

#include "zqxrays/app/HistogramDefaults.hh"
#include "zqxrays/app/ProcessFactory.hh"

namespace {

// The names of the layers with this read-out role.
template <class Role> std::vector<std::string> LayersWhere(const ZqRunConfig& config, Role role) {
  std::vector<std::string> names;
  for (const ZqLayerConfig& layer : config.layers) {
    if (role(layer)) {
      names.push_back(layer.name);
    }
  }
  return names;
}

} // namespace

std::unique_ptr<ZqConfiguredRun> ZqConfiguredRun::Build(const ZqRunConfig& config,
                                                        const ZqProcessFactory& factory,
                                                        ZqConfigError& error) {
  std::unique_ptr<ZqRunSetup> setup = ZqRunSetup::Build(config, factory, error);
  if (!setup) {
    return nullptr;
  }
  std::vector<ZqHistogramAxes> axes;
  if (const auto bad = ZqRunHistogramAxes(config, *setup, factory, axes)) {
    error = *bad;
    return nullptr;
  }
  std::unique_ptr<ZqConfiguredRun> run(new ZqConfiguredRun(config, std::move(setup), axes));
  for (const ZqProcessConfig& process : run->fConfig.processes) {
    const ZqProcessFactoryEntry* entry = factory.Find(process.type);
    if (entry->energyScale) {
      run->fSummary.SetEnergyScale(
          process.name, entry->energyScaleName,
          [&config = run->fConfig, scale = entry->energyScale](const ZqRecordedSecondary& photon) {
            return scale(photon, config);
          });
    }
  }
  run->fResults = std::make_unique<ZqRunResults>(run->fSummary, run->fDetector);
  return run;
}

ZqConfiguredRun::ZqConfiguredRun(const ZqRunConfig& config, std::unique_ptr<ZqRunSetup> setup,
                                 const std::vector<ZqHistogramAxes>& axes)
    : fConfig(config), fSetup(std::move(setup)),
      fSummary(fSetup->GetProcessNames(), axes, ZqGenericHistogramAxes(fConfig)) {
  const auto readOut = [](const ZqLayerConfig& l) { return l.sensitive || l.photodetector; };
  if (!LayersWhere(fConfig, readOut).empty()) {
    fDetector.emplace(LayersWhere(fConfig, [](const ZqLayerConfig& l) { return l.sensitive; }),
                      LayersWhere(fConfig, [](const ZqLayerConfig& l) { return l.photodetector; }),
                      fConfig.gun.kineticEnergy);
  }
}

void ZqConfiguredRun::Run(ZqRunObserver* observer) {
  fSetup->Run(fConfig.events, fConfig.seed, observer != nullptr ? observer : fResults.get());
}

bool ZqConfiguredRun::Run(int threads, const ZqThreadedRun::EventDone& eventDone,
                          std::string& error) {
  return RunRange(0, fConfig.events, threads, eventDone, error);
}

bool ZqConfiguredRun::RunRange(int first, int count, int threads,
                               const ZqThreadedRun::EventDone& eventDone, std::string& error) {
  return fSetup->RunRange(
      first, count, fConfig.seed, threads,
      [this]() -> std::unique_ptr<ZqRunObserver> {
        return std::make_unique<ZqRunResults>(fSummary, fDetector);
      },
      [this](std::unique_ptr<ZqRunObserver> block) {
        fResults->Merge(static_cast<const ZqRunResults&>(*block));
      },
      eventDone, error);
}
