#include "zqxrays/app/ConfiguredRun.hh"

#include "zqxrays/app/ProcessFactory.hh"

std::unique_ptr<ZqConfiguredRun> ZqConfiguredRun::Build(const ZqRunConfig& config,
                                                        const ZqProcessFactory& factory,
                                                        ZqConfigError& error) {
  std::unique_ptr<ZqRunSetup> setup = ZqRunSetup::Build(config, factory, error);
  if (!setup) {
    return nullptr;
  }
  std::unique_ptr<ZqConfiguredRun> run(new ZqConfiguredRun(config, std::move(setup)));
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
  return run;
}

ZqConfiguredRun::ZqConfiguredRun(const ZqRunConfig& config, std::unique_ptr<ZqRunSetup> setup)
    : fConfig(config), fSetup(std::move(setup)), fSummary(fSetup->GetProcessNames()) {}

void ZqConfiguredRun::Run(ZqRunObserver* observer) {
  fSetup->Run(fConfig.events, fConfig.seed, observer != nullptr ? observer : &fSummary);
}
